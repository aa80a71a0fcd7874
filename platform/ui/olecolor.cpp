/*
 * Converts the controls' 32-bit colour values to QColor and back. A value with the top bit clear
 * is read as plain red, green and blue bytes. One with the top bit set picks an entry of the
 * application palette, read at each call, so a palette change shows at once.
 */
#include "platform/ui/olecolor.h"

#include <QApplication>
#include <QPalette>

namespace lh {

QColor oleColorToQColor(OleColor c)
{
    // Red is the low byte: 0x00336699 gives red 0x99, green 0x66, blue 0x33.
    if ((c & 0x80000000u) == 0)
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    const QPalette pal = QApplication::palette();
    // Only the low byte names the system colour and the bits between it and the top bit are
    // ignored, so 0x8000000F and 0x8000010F both give Button.
    switch (c & 0xFFu) {
    case 0: return pal.color(QPalette::Mid);             // scroll bar
    case 1: return pal.color(QPalette::Window);          // desktop
    case 2: return pal.color(QPalette::Highlight);       // active caption
    case 3: return pal.color(QPalette::Inactive, QPalette::Highlight);
    case 4: return pal.color(QPalette::Window);          // menu
    case 5: return pal.color(QPalette::Base);            // window
    case 6: return pal.color(QPalette::Shadow);          // window frame
    case 7: return pal.color(QPalette::WindowText);      // menu text
    case 8: return pal.color(QPalette::Text);            // window text
    case 9: return pal.color(QPalette::HighlightedText); // caption text
    case 10: case 11: return pal.color(QPalette::Mid);   // borders
    case 12: return pal.color(QPalette::Dark);           // application workspace
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);         // button face
    case 16: return pal.color(QPalette::Dark);           // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return pal.color(QPalette::Light);          // button highlight
    case 21: return pal.color(QPalette::Shadow);         // 3-D dark shadow
    case 22: return pal.color(QPalette::Midlight);       // 3-D light
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    // Any index above 24 gets Base, as index 5 does.
    default: return pal.color(QPalette::Base);
    }
}

OleColor qColorToOleColor(const QColor& c)
{
    // Alpha is dropped and the top bit is never set, so a system colour converted and back becomes
    // the plain colour it had at that moment.
    return OleColor(c.red()) | (OleColor(c.green()) << 8) | (OleColor(c.blue()) << 16);
}

} // namespace lh
