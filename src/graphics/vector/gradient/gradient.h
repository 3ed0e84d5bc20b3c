#ifndef GRADIENT_H
#define GRADIENT_H

class QPainter;
class VectorImage;

// Painters of one area of a vector frame, giving a soft edge to the parts of
// its outline that run along invisible curves with a feather.
//
// The painter's world matrix maps document coordinates to device pixels.
// paint3 leaves antialiasing off; paint5 leaves clipping on. The caller
// restores both after each area.
class Gradient
{
public:
    Gradient() = default;

    // Solid fill, then gradient bands along the feathered edges and radial
    // wedges at their corners.
    static void paint3(QPainter& painter, VectorImage* image, int areaIndex, int gradients);

    // Fill and outline drawn into an offscreen bitmap and blurred: mode 3
    // exponential blur, mode 4 stack blur, other modes none.
    static void paint5(QPainter& painter, VectorImage* image, int areaIndex, int gradients);
};

#endif
