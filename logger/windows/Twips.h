#pragma once
// The window designs' measures, in twips (1/1440 inch), as pixels.
#include <QRect>
#include <cmath>

namespace windowparts {

// Twips as whole pixels at a given number of twips a pixel, halves to even:
// PixelsAt(1440, 12.0) is 120.
inline int PixelsAt(double twips, double twipsPerPixel) {
    return static_cast<int>(std::nearbyint(twips / twipsPerPixel));
}

// The designed windows are laid out in Qt's device-independent pixels, 15
// twips each; Qt scales those to the screen.
inline constexpr double kTwipsPerPixel = 15.0;

// A design measure in pixels: Px(1500) is 100.
inline int Px(double twips) { return PixelsAt(twips, kTwipsPerPixel); }

// A design rectangle in pixels: PxRect(60, 60, 1500, 330) is QRect(4, 4, 100, 22).
inline QRect PxRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

} // namespace windowparts
