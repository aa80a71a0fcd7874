/*
 * Holds the one notices object, created on first call.
 */
#include "levyhall/shell/screennotices.h"

ScreenNotices& ScreenNotices::instance()
{
    static ScreenNotices notices;
    return notices;
}
