#ifndef PENTOOL_H
#define PENTOOL_H

#include "stroketool.h"

// Draws hard-edged strokes on bitmap and vector layers, wider with pressure.
class PenTool : public StrokeTool
{
    Q_OBJECT

public:
    explicit PenTool(QObject* parent = nullptr);

    ToolType type() const override { return PEN; }
    void loadSettings() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void adjustPressureSensitiveProperties(qreal pressure, bool mouseDevice) override;
    void drawStroke() override;

    // The width of the stroke being drawn: the width adjusted by the pressure.
    double currentWidth = 0;

protected:
    void endVectorStroke() override;
};

#endif
