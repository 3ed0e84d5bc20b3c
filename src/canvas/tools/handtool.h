/*
 * Turns a drag into a pending view transformation measured from the press, which the release
 * applies unless it is the identity; a right double click resets the view.
 */
#ifndef HANDTOOL_H
#define HANDTOOL_H

#include "basetool.h"

// Pans, zooms and rotates the view.
class HandTool : public BaseTool
{
    Q_OBJECT

public:
    explicit HandTool(QObject* parent = nullptr);

    ToolType type() const override { return HAND; }
    void loadSettings() override;
    QCursor cursor() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

#endif
