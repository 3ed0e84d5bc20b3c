#ifndef SMUDGETOOL_H
#define SMUDGETOOL_H

#include "basetool.h"

// Drags vector points and smooths their strokes.
class SmudgeTool : public BaseTool
{
    Q_OBJECT

public:
    explicit SmudgeTool(QObject* parent = nullptr);

    ToolType type() const override { return SMUDGE; }
    void loadSettings() override;
    QCursor cursor() override;
};

#endif
