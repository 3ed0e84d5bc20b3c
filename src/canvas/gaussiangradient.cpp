#include "gaussiangradient.h"

void setGaussianGradient(QGradient& gradient, QColor colour, double opacity, double offset)
{
    // The bell curve sampled at tenths of the falling part, out of 255.
    static const int factors[] = {255, 245, 217, 178, 134, 94, 60, 36, 20, 10};
    const int r = colour.red();
    const int g = colour.green();
    const int b = colour.blue();
    const qreal alpha = colour.alphaF();
    // Rounding may put a sum a hair beyond 1, which Qt would refuse.
    auto at = [](qreal position) { return qBound(0.0, position, 1.0); };
    auto stop = [&](qreal position, int factor) {
        gradient.setColorAt(at(position), QColor(r, g, b, qBound(0, qRound(alpha * factor * opacity), 255)));
    };
    stop(0.0, 255);
    for (int i = 0; i < 10; ++i)
        stop(offset + (1.0 - offset) * (i / 10.0), factors[i]);
    gradient.setColorAt(at(offset + (1.0 - offset)), QColor(r, g, b, 0));
}
