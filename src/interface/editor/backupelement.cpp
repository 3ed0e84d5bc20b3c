/*
 * Gives the undo records their shared steps, the search for the key a record belongs to and the
 * return of the canvas selection; a subclass's restore() stops, changing nothing, when
 * recordedLayer() gives null.
 */
#include "backupelement.h"

#include "editor.h"
#include "layerimage.h"
#include "object.h"
#include "plaindebug.h"
#include "scribblearea.h"

BackupElement::BackupElement() : QObject(nullptr)
{
}

BackupElement::~BackupElement() = default;

bool BackupElement::restore(Editor*)
{
    plainDebug() << "Wrong";
    return false;
}

LayerImage* BackupElement::recordedLayer(Editor* editor, int layerType) const
{
    if (!editor->object)
        return nullptr;
    for (Layer* candidate : qAsConst(editor->object->layers)) {
        if (candidate->id != layerId)
            continue;
        if (candidate->type != layerType)
            return nullptr;
        auto* keyed = static_cast<LayerImage*>(candidate);
        // The layer alone is not enough: without a key at exactly this frame there is nothing to
        // write the record into.
        return keyed->getIndexAtFrame(keyFrame) == -1 ? nullptr : keyed;
    }
    return nullptr;
}

void BackupElement::restoreCanvas(Editor* editor) const
{
    ScribbleArea* canvas = editor->getScribbleArea();
    canvas->selectionActive = selectionActive;
    canvas->selectionRect = selectionRect;
    canvas->transformedSelectionRect = transformedSelectionRect;
    canvas->tempTransformedSelectionRect = tempTransformedSelectionRect;
}
