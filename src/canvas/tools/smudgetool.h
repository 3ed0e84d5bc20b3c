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
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The pick distance in document units.
    qreal pickDistance() const;
};

#endif
