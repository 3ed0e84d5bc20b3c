#ifndef BLUR_H
#define BLUR_H

class QImage;

// Blur filters for 32-bit images, working in place on the stored channel
// values (premultiplied frames stay premultiplied: every channel gets the same
// weights, so no colour channel can exceed alpha).
class Blur
{
public:
    Blur() = default;

    // Exponential (recursive) blur in integer fixed point: rows forward and
    // backward, then columns forward and backward. Nothing for radius <= 0.
    static void expblur(QImage& image, int radius, int alphaPrecision, int statePrecision);
    // Stack blur of all four channels, edges clamped. Nothing for radius < 1.
    static void fastbluralpha(QImage& image, int radius);
};

#endif
