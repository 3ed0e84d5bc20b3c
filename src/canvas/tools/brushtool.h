#ifndef BRUSHTOOL_H
#define BRUSHTOOL_H

#include "stroketool.h"

// Paints soft round dabs.
class BrushTool : public StrokeTool
{
    Q_OBJECT

public:
    explicit BrushTool(QObject* parent = nullptr);

    ToolType type() const override { return BRUSH; }
    void loadSettings() override;
    QCursor cursor() override;
};

#endif
