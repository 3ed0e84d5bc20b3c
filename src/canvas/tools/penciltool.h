#ifndef PENCILTOOL_H
#define PENCILTOOL_H

#include "stroketool.h"

// Draws pencil strokes: soft-edged bitmap lines or thin vector strokes.
class PencilTool : public StrokeTool
{
    Q_OBJECT

public:
    explicit PencilTool(QObject* parent = nullptr);

    ToolType type() const override { return PENCIL; }
    void loadSettings() override;
    QCursor cursor() override;
};

#endif
