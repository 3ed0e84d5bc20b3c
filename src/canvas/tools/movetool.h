#ifndef MOVETOOL_H
#define MOVETOOL_H

#include "basetool.h"

class VectorImage;

// Moves and scales the selection; picks vector strokes and areas.
class MoveTool : public BaseTool
{
    Q_OBJECT

public:
    explicit MoveTool(QObject* parent = nullptr);

    ToolType type() const override { return MOVE; }
    void loadSettings() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A press off the selection's corners on a vector frame: picks the
    // hovered strokes, or the area under the pointer.
    void pickVector(VectorImage* image, Qt::KeyboardModifiers modifiers);
    void commitAndDeselect();
};

#endif
