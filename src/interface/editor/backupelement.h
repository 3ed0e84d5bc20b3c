#ifndef BACKUPELEMENT_H
#define BACKUPELEMENT_H

#include <QObject>
#include <QRectF>
#include <QString>

class Editor;
class LayerImage;

// One undo record: a key's picture before an action, with the canvas's
// selection at that moment. The key is named by its layer's id and its own
// frame, so a record never lands in another layer or key; a record whose
// layer or key has gone cannot be restored.
class BackupElement : public QObject
{
    Q_OBJECT

public:
    BackupElement();
    ~BackupElement() override;

    // 0 for this base, 1 bitmap, 2 vector.
    virtual int type() const { return 0; }
    // Puts the record back and goes to its frame; false, with nothing
    // changed, when its layer or key is gone.
    virtual bool restore(Editor* editor);

    QString undoText;
    bool selectionActive = false;
    QRectF selectionRect;
    QRectF transformedSelectionRect;
    QRectF tempTransformedSelectionRect;
    // The layer's index when recorded, and the frame the key was shown at.
    int layer = -1;
    int frame = -1;
    int layerId = -1;
    // The recorded key's own frame.
    int keyFrame = -1;

protected:
    // The layer of the record when it still exists and is of `layerType`.
    LayerImage* recordedLayer(Editor* editor, int layerType) const;
    // Puts the recorded selection back into the canvas.
    void restoreCanvas(Editor* editor) const;
};

#endif
