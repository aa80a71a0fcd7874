#pragma once
// Lengths of the controls and the record navigator are kept in twips, as their
// geometry is defined; widgets are placed in pixels. This is the one place
// that converts: 15 twips to a pixel (1440 twips an inch at 96 dpi).

namespace lh {

inline constexpr int kTwipsPerPixel = 15;

// Nearest whole pixel; halves go away from zero, negatives mirror positives.
constexpr int twipsToPixels(int twips)
{
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

static_assert(twipsToPixels(315) == 21 && twipsToPixels(7) == 0 && twipsToPixels(8) == 1);
static_assert(twipsToPixels(-300) == -20 && pixelsToTwips(21) == 315);

} // namespace lh
