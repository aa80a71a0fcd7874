#pragma once
// Colours as the controls keep them: 32-bit values 0x00BBGGRR, or,
// with the top bit set, 0x80000000 + n naming the desktop's system colour n
// (5 window background, 8 window text, 13 highlight, 15 button face, ...),
// which maps onto the application palette.

#include <QColor>
#include <cstdint>

namespace lh {

using OleColor = std::uint32_t;

inline constexpr OleColor kSysWindow = 0x80000005u;
inline constexpr OleColor kSysWindowText = 0x80000008u;
inline constexpr OleColor kSysHighlight = 0x8000000Du;
inline constexpr OleColor kSysHighlightText = 0x8000000Eu;
inline constexpr OleColor kSysButtonFace = 0x8000000Fu;

// The colour to paint with; an unknown system colour gives the window colour.
QColor oleColorToQColor(OleColor c);
// A plain colour back to its 0x00BBGGRR value.
OleColor qColorToOleColor(const QColor& c);

} // namespace lh
