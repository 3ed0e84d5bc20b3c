#ifndef PENCILTOOL_H
#define PENCILTOOL_H

#include "stroketool.h"

// Draws pencil strokes: thin bitmap lines, or invisible vector strokes that
// bound areas (shown by thin lines).
class PencilTool : public StrokeTool
{
    Q_OBJECT

public:
    explicit PencilTool(QObject* parent = nullptr);

    ToolType type() const override { return PENCIL; }
    void loadSettings() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void adjustPressureSensitiveProperties(qreal pressure, bool mouseDevice) override;
    void drawStroke() override;

    // The width of the stroke being drawn; the pencil's ignores the pressure.
    double currentWidth = 0;

protected:
    void endVectorStroke() override;
};

#endif
