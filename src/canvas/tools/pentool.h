#ifndef PENTOOL_H
#define PENTOOL_H

#include "stroketool.h"

// Draws hard-edged strokes on bitmap and vector layers.
class PenTool : public StrokeTool
{
    Q_OBJECT

public:
    explicit PenTool(QObject* parent = nullptr);

    ToolType type() const override { return PEN; }
    void loadSettings() override;
    QCursor cursor() override;
};

#endif
