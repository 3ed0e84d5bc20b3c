#ifndef ERASERTOOL_H
#define ERASERTOOL_H

#include <QList>

#include "stroketool.h"
#include "vertexref.h"

// Erases bitmap pixels, or the vector points the stroke passes over.
class EraserTool : public StrokeTool
{
    Q_OBJECT

public:
    explicit EraserTool(QObject* parent = nullptr);

    ToolType type() const override { return ERASER; }
    void loadSettings() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void adjustPressureSensitiveProperties(qreal pressure, bool mouseDevice) override;
    void drawStroke() override;

    // The width of the stroke being drawn: the width adjusted by the pressure.
    double currentWidth = 0;

protected:
    void endVectorStroke() override;

private:
    // The vector points this stroke passed over: only these are erased, not
    // points another tool left selected.
    QList<VertexRef> touched;
};

#endif
