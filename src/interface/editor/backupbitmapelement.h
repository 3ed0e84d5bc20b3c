#ifndef BACKUPBITMAPELEMENT_H
#define BACKUPBITMAPELEMENT_H

#include "backupelement.h"
#include "bitmapimage.h"

// The undo record of a bitmap key. The copy shares its pixels with the key
// until one of them is written.
class BackupBitmapElement : public BackupElement
{
    Q_OBJECT

public:
    int type() const override { return 1; }
    bool restore(Editor* editor) override;

    BitmapImage bitmapImage;
};

#endif
