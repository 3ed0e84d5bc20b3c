#ifndef POLYLINETOOL_H
#define POLYLINETOOL_H

#include "basetool.h"

// Builds a line click by click.
class PolylineTool : public BaseTool
{
    Q_OBJECT

public:
    explicit PolylineTool(QObject* parent = nullptr);

    ToolType type() const override { return POLYLINE; }
    void loadSettings() override;
    QCursor cursor() override;
};

#endif
