/*
 * Declares the tool whose left drag stretches a selection band, or reshapes an active selection by
 * a grabbed corner, and whose release settles it.
 */
#ifndef SELECTTOOL_H
#define SELECTTOOL_H

#include "basetool.h"

// Draws the selection rectangle.
class SelectTool : public BaseTool
{
    Q_OBJECT

public:
    explicit SelectTool(QObject* parent = nullptr);

    ToolType type() const override { return SELECT; }
    void loadSettings() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

#endif
