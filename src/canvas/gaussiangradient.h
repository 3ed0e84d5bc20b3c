#ifndef GAUSSIANGRADIENT_H
#define GAUSSIANGRADIENT_H

#include <QColor>
#include <QGradient>

// The soft edge of brush dabs and of the canvas's edge shadows: the colour
// solid from the start to `offset` (a fraction of the gradient's length),
// then falling off along a bell curve to nothing at the end. Stop alphas are
// the colour's alpha times `opacity` times the curve.
void setGaussianGradient(QGradient& gradient, QColor colour, double opacity, double offset);

#endif
