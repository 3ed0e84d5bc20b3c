#ifndef BUCKETTOOL_H
#define BUCKETTOOL_H

#include "basetool.h"

// Fills a region of the current frame.
class BucketTool : public BaseTool
{
    Q_OBJECT

public:
    explicit BucketTool(QObject* parent = nullptr);

    ToolType type() const override { return BUCKET; }
    void loadSettings() override;
    QCursor cursor() override;
};

#endif
