/*
 * Turns a caption colour value into a plain 0x00BBGGRR colour for drawing. TranslateColor passes
 * any value outside the system-colour range through unchanged. For a code inside that range it
 * subtracts SystemColorBase to get an index, and SystemColor reads that index from the application
 * palette. FromQColor then packs the result back into 0x00BBGGRR.
 */
#include "controls/captionet/translatecolor.h"

#include "platform/ui/prompter.h"

#include <QGuiApplication>
#include <QPalette>

namespace captionet {

QColor SystemColor(int index)
{
    const QPalette p = QGuiApplication::palette();
    using R = QPalette::ColorRole;
    struct Entry {
        QPalette::ColorGroup group;
        R role;
    };
    // One group and role per index 0..20, in index order. Several indices deliberately share a
    // role, such as 4, 10 and 11 all reading Window.
    static const Entry map[21] = {
        {QPalette::Active, R::Button},          {QPalette::Active, R::Dark},
        {QPalette::Active, R::Highlight},       {QPalette::Inactive, R::Highlight},
        {QPalette::Active, R::Window},          {QPalette::Active, R::Base},
        {QPalette::Active, R::Shadow},          {QPalette::Active, R::WindowText},
        {QPalette::Active, R::Text},            {QPalette::Active, R::HighlightedText},
        {QPalette::Active, R::Window},          {QPalette::Active, R::Window},
        {QPalette::Active, R::Mid},             {QPalette::Active, R::Highlight},
        {QPalette::Active, R::HighlightedText}, {QPalette::Active, R::Button},
        {QPalette::Active, R::Dark},            {QPalette::Disabled, R::Text},
        {QPalette::Active, R::ButtonText},      {QPalette::Inactive, R::HighlightedText},
        {QPalette::Active, R::Light},
    };
    // An index outside the table gives an invalid QColor rather than reading past the array.
    if (index < 0 || index > 20)
        return QColor();
    return p.color(map[index].group, map[index].role);
}

quint32 TranslateColor(quint32 colour)
{
    // For example, 0x80000005 becomes index 5, the active Base colour.
    if (colour < SystemColorBase || colour > LastSystemColor)
        return colour;
    // The palette exists only under a QGuiApplication. A plain QCoreApplication, or no application
    // at all, makes the cast null.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lh::MsgBox(QStringLiteral("Received a Color code:") + QString::number(qint32(colour)) + QStringLiteral(" (")
                       + QString::number(colour, 16).toUpper() + QStringLiteral(") "),
                   lh::vbOKOnly);
        return 0;
    }
    return FromQColor(SystemColor(int(colour - SystemColorBase)));
}

} // namespace captionet
