#ifndef BACKUPVECTORELEMENT_H
#define BACKUPVECTORELEMENT_H

#include "backupelement.h"
#include "vectorimage.h"

// The undo record of a vector key.
class BackupVectorElement : public BackupElement
{
    Q_OBJECT

public:
    int type() const override { return 2; }
    bool restore(Editor* editor) override;

    VectorImage vectorImage;
};

#endif
