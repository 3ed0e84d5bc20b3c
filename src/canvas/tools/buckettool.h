#ifndef BUCKETTOOL_H
#define BUCKETTOOL_H

#include "basetool.h"

// Fills a region of the current frame: a bitmap region with the current
// colour, or a closed region of vector strokes with a new area; with Alt on a
// vector layer it removes the area under the pointer.
class BucketTool : public BaseTool
{
    Q_OBJECT

public:
    explicit BucketTool(QObject* parent = nullptr);

    ToolType type() const override { return BUCKET; }
    void loadSettings() override;
    QCursor cursor() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The layer a bitmap fill paints into: the bitmap layer just below the
    // current one when there is one (colour goes under the lines), else the
    // current layer.
    int bitmapFillLayer() const;
};

#endif
