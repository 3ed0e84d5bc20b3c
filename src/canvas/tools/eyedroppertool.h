#ifndef EYEDROPPERTOOL_H
#define EYEDROPPERTOOL_H

#include <QColor>

#include "basetool.h"

class VectorImage;

// Picks a colour from the current frame: a pixel's colour on a bitmap layer,
// the colour number of the stroke or area under the pointer on a vector
// layer. While it hovers, its cursor shows the colour there.
class EyedropperTool : public BaseTool
{
    Q_OBJECT

public:
    explicit EyedropperTool(QObject* parent = nullptr);

    ToolType type() const override { return EYEDROPPER; }
    void loadSettings() override;
    QCursor cursor() override;
    // The eyedropper with a swatch of `colour`, whatever the cursor setting.
    QCursor cursor(QColor colour);

    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The colour under `point` (canvas units) as a pick would find it: a
    // pixel with its alpha, or the palette colour of the topmost stroke, else
    // area, there; false over a transparent pixel or where no stroke or area is.
    bool colourAt(QPointF point, QColor& colour, int& colourNumber) const;
    // The topmost visible stroke whose drawn outline holds `point`; -1 for none.
    int strokeAt(const VectorImage& image, QPointF point) const;

    // Hovering asks for the same cursor many times over.
    QColor swatchColour;
    QCursor swatchCursor;
};

#endif
