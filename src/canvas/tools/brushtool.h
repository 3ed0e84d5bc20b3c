#ifndef BRUSHTOOL_H
#define BRUSHTOOL_H

#include <QPointF>

#include "stroketool.h"

// Paints soft round dabs along the stroke on bitmap layers; with follow
// contour they stay within the lines of the current layer and go into the
// bitmap layer below.
class BrushTool : public StrokeTool
{
    Q_OBJECT

public:
    explicit BrushTool(QObject* parent = nullptr);

    ToolType type() const override { return BRUSH; }
    void loadSettings() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void adjustPressureSensitiveProperties(qreal pressure, bool mouseDevice) override;
    void drawStroke() override;

    // The width of the next segment: the width adjusted by the pressure.
    double currentWidth = 0;
    // The centre of the last dab (canvas units); the next dabs go on from it.
    QPointF lastBrushPoint;
};

#endif
