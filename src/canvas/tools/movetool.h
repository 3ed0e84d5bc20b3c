#ifndef MOVETOOL_H
#define MOVETOOL_H

#include "basetool.h"

// Moves and scales the selection; picks vector strokes and areas.
class MoveTool : public BaseTool
{
    Q_OBJECT

public:
    explicit MoveTool(QObject* parent = nullptr);

    ToolType type() const override { return MOVE; }
    void loadSettings() override;
};

#endif
