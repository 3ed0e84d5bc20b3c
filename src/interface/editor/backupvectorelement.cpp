#include "backupvectorelement.h"

#include "editor.h"
#include "layervector.h"

bool BackupVectorElement::restore(Editor* editor)
{
    auto* layer = static_cast<LayerVector*>(recordedLayer(editor, Layer::VECTOR));
    if (!layer)
        return false;
    VectorImage* key = layer->getVectorImageAtFrame(keyFrame);
    *key = vectorImage;
    // Its raster is redrawn even when another key is shown at the record's frame now.
    key->setModified(true);
    restoreCanvas(editor);
    editor->updateFrameAndVector(frame);
    editor->scrubTo(frame);
    return true;
}
