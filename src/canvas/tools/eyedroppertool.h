#ifndef EYEDROPPERTOOL_H
#define EYEDROPPERTOOL_H

#include "basetool.h"

// Picks a colour from the current frame.
class EyedropperTool : public BaseTool
{
    Q_OBJECT

public:
    explicit EyedropperTool(QObject* parent = nullptr);

    ToolType type() const override { return EYEDROPPER; }
    void loadSettings() override;
    QCursor cursor() override;
};

#endif
