#pragma once
// Colour values of the caption label: 32 bits, either a plain colour
// 0x00BBGGRR (red in the low byte) or, with the top bit set, 0x80000000 + n
// for the desktop's system colour n. The label keeps colours as set and
// translates them only to draw.
//
// System colours 0..20 come from the application palette:
//    0 scroll bar        Button              11 inactive border    Window
//    1 desktop           Dark                12 application space  Mid
//    2 active caption    Highlight           13 highlight          Highlight
//    3 inactive caption  Highlight (inactive)14 highlight text     HighlightedText
//    4 menu              Window              15 button face        Button
//    5 window            Base                16 button shadow      Dark
//    6 window frame      Shadow              17 grey text          Text (disabled)
//    7 menu text         WindowText          18 button text        ButtonText
//    8 window text       Text                19 inactive caption text HighlightedText (inactive)
//    9 caption text      HighlightedText     20 button highlight   Light
//   10 active border     Window

#include <QColor>
#include <QtGlobal>

namespace captionet {

inline constexpr quint32 SystemColorBase = 0x80000000u;
inline constexpr quint32 LastSystemColor = 0x80000014u; // index 20

// System colour codes 0x80000000..0x80000014 become the palette's colour
// as 0x00BBGGRR; every other value comes back unchanged. Without a running
// GUI there is no palette: the clerk is told "Received a Color code: ..."
// and the result is 0.
quint32 TranslateColor(quint32 colour);

// The palette colour of system colour index 0..20.
QColor SystemColor(int index);

// A plain 0x00BBGGRR value as a QColor (the top byte is ignored).
inline QColor ToQColor(quint32 rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}
inline quint32 FromQColor(const QColor& c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

} // namespace captionet
