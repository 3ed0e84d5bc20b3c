#ifndef POLYLINETOOL_H
#define POLYLINETOOL_H

#include <QList>
#include <QPointF>

#include "basetool.h"

// Builds a line click by click; a double click on the last point or Return
// ends it, Escape drops it.
class PolylineTool : public BaseTool
{
    Q_OBJECT

public:
    explicit PolylineTool(QObject* parent = nullptr);

    ToolType type() const override { return POLYLINE; }
    void loadSettings() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool expectsKeys() const override { return !points.isEmpty(); }
    void clear() override;

    // The clicked points of the line being built, document units.
    QList<QPointF> points;
};

#endif
