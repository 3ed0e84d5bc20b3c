#ifndef ERASERTOOL_H
#define ERASERTOOL_H

#include "stroketool.h"

// Erases bitmap pixels, or vector points the stroke passes over.
class EraserTool : public StrokeTool
{
    Q_OBJECT

public:
    explicit EraserTool(QObject* parent = nullptr);

    ToolType type() const override { return ERASER; }
    void loadSettings() override;
    QCursor cursor() override;
};

#endif
