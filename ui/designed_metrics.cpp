#include "ui/designed_metrics.h"

#include <QFontMetricsF>
#include <cmath>

namespace trelo::ui {

QFont DesignedFont(int designedPixels, double dpi, bool bold) {
    QFont font(QStringLiteral("Liberation Sans"));
    // When it is missing, fontconfig's nearest sans-serif font stands in.
    font.setStyleHint(QFont::SansSerif);
    // Pixel sizes are whole numbers in Qt; 11 pixels at 144 dpi is 16.5.
    font.setPixelSize(static_cast<int>(std::lround(designedPixels * dpi / kDesignedDpi)));
    font.setBold(bold);
    return font;
}

double LayoutScale(double dpi) {
    if (dpi == kDesignedDpi) return 1.0;
    const double designed = QFontMetricsF(DesignedFont(kWindowFontPixels, kDesignedDpi)).height();
    const double here = QFontMetricsF(DesignedFont(kWindowFontPixels, dpi)).height();
    return here / designed;
}

int Scaled(int designedPixels, double scale) { return static_cast<int>(std::lround(designedPixels * scale)); }

}  // namespace trelo::ui
