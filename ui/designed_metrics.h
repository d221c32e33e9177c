// The metrics both windows were designed in: pixels at 96 dpi, laid out for
// the text height of the designed 8-point font. Liberation Sans stands in for
// that font: its widths are Arial's, close to the designed font's, so the
// captions fit the designed places.
//
// On a screen of another resolution the fonts scale by the ratio of the
// resolutions, and every position and size by the ratio of the text height
// there to the text height at 96 dpi.
#pragma once

#include <QFont>

namespace trelo::ui {

inline constexpr double kDesignedDpi = 96.0;
// The window font's height and the "+" and "-" buttons' font height, in
// pixels at 96 dpi.
inline constexpr int kWindowFontPixels = 11;
inline constexpr int kButtonFontPixels = 19;

// The stand-in font at `designedPixels` high at 96 dpi, for a screen of `dpi`.
[[nodiscard]] QFont DesignedFont(int designedPixels, double dpi, bool bold = false);

// The factor for positions and sizes on a screen of `dpi`: the window font's
// text height there over its text height at 96 dpi. Exactly 1 at 96 dpi, where
// nothing needs measuring (and no font needs loading).
[[nodiscard]] double LayoutScale(double dpi);

// A designed length in pixels, scaled by `scale` and rounded.
[[nodiscard]] int Scaled(int designedPixels, double scale);

}  // namespace trelo::ui
