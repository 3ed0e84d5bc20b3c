#ifndef VECTORAREAFILL_H
#define VECTORAREAFILL_H

#include <QImage>
#include <QPoint>
#include <QTransform>
#include <QtGlobal>

class VectorImage;

// Finds the loop of stroke points around a clicked gap between the strokes
// of a vector frame and adds it to the frame as a filled area.
//
// The strokes, drawn through the view into `raster` (widget pixels), are
// flooded from the click to find the pixels that bound the gap; the frame's
// points near those pixels are searched for a chain that closes around the
// click. Distances are 8 pixels (a point near a boundary pixel) and 1.5
// pixels (points that meet), in canvas units through `scale`, the view's
// length per canvas unit.
class VectorAreaFill
{
public:
    enum Outcome {
        // The frame holds one more area.
        Filled,
        // The click fell on a stroke: nothing to do.
        OnStroke,
        // The flood reached the edge of the raster.
        OutOfBound,
        // No chain of points closes around the click.
        NoClosedPath,
        // No boundary point meets another.
        NoRootIndex,
    };

    // A pixel is empty while its rgbDistance to `emptyColour` is below
    // `tolerance` and the flood has not marked it yet (`mark` is the mark's
    // value; a mark of 0, the unmarked value, counts every pixel as marked).
    // The boundary points found are left selected in the frame; the caller
    // clears the selection afterwards.
    static Outcome fill(VectorImage* frame, const QImage& raster, const QTransform& view, qreal scale,
                        QPoint click, QRgb emptyColour, QRgb mark, int tolerance, int colourNumber);
};

#endif
