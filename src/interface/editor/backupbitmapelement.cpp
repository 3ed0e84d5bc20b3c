/*
 * Overwrites the recorded key's picture in place, then restores the canvas selection before the
 * redraw and the move to the frame.
 */
#include "backupbitmapelement.h"

#include "editor.h"
#include "layerbitmap.h"

bool BackupBitmapElement::restore(Editor* editor)
{
    auto* layer = static_cast<LayerBitmap*>(recordedLayer(editor, Layer::BITMAP));
    if (!layer)
        return false;
    *layer->getBitmapImageAtFrame(keyFrame) = bitmapImage;
    restoreCanvas(editor);
    editor->updateFrame(frame);
    editor->scrubTo(frame);
    return true;
}
