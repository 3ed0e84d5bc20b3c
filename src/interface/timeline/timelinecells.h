#ifndef TIMELINECELLS_H
#define TIMELINECELLS_H

#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

class Editor;
class Layer;
class QPixmap;
class TimeLine;

// One of the two painted panels of the timeline dock: the layer names
// (type "layers") or the frame grid (type "tracks"). Each layer paints its own
// row; the panel owns the geometry, a cached picture of everything but the
// current-frame marker, and turns mouse input into Editor operations or hands
// it to the layer that was pressed.
//
// The cached picture is redrawn only when its content may have changed:
// moving the current frame repaints the marker's columns from it.
class TimeLineCells : public QWidget
{
    Q_OBJECT

public:
    TimeLineCells(TimeLine* timeLine, Editor* editor, QString type);
    ~TimeLineCells() override;

    // Geometry; divisions truncate toward zero. Inline: the layers place
    // their keys with getFrameX() and need nothing else of the panel.
    int getFrameNumber(int x) const { return frameOffset + (x - offsetX) / frameSize + 1; }
    // The x of the right edge of the frame's column; frame f spans
    // getFrameX(f - 1) to getFrameX(f).
    int getFrameX(int frame) const { return offsetX + (frame - frameOffset) * frameSize; }
    // -1 for the header strip; the layer count for below the last row.
    int getLayerNumber(int y) const;
    // The top of the layer's row.
    int getLayerY(int layer) const { return offsetY + (layer - layerOffset) * layerHeight; }

    int getOffsetY() const { return offsetY; }
    int getLayerHeight() const { return layerHeight; }
    int getFrameLength() const { return frameLength; }
    int getMouseMoveY() const { return mouseMoveY; }
    int getFrameSize() const { return frameSize; }
    bool isShortScrub() const { return shortScrub; }
    // The pointer's y during a layer drag in this panel.
    int getEndY() const { return endY; }

signals:
    void mouseMovedY(int distance);

public slots:
    // The content may have changed: the picture is redrawn at the next paint.
    void updateContent();
    // Repaints the frame's column and the number the marker writes there.
    void updateFrame(int frameNumber);
    void lengthChange(QString length);
    void frameSizeChange(int size);
    void fontSizeChange(int size);
    void scrubChange(int scrub);
    void labelChange(int label);
    void hScrollChange(int value);
    void vScrollChange(int value);
    void setMouseMoveY(int x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isTracks() const { return tracks; }
    int layerCount() const;
    // Draws the picture; with a non-empty clip only what lies in it.
    void drawContent(const QRect& clip = QRect());
    void drawHeader(QPainter& painter);
    void drawRuler(QPainter& painter);
    // Redraws the picture's rows of one layer (and the lines it shares with
    // its neighbours) and repaints them.
    void redrawLayerRow(int layer);
    // The rectangle the number of the marker at `frame` writes into.
    QRect markerNumberRect(int frame) const;
    // The pointer moved the current frame while scrubbing.
    void scrubTo(int frame);

    TimeLine* timeLine = nullptr;
    Editor* editor = nullptr;
    QString type;
    bool tracks = false;
    QPixmap* cache = nullptr;
    bool shortScrub = false;
    int frameLength = 240;
    int frameSize = 12;
    int layerHeight = 20;
    int offsetX = 0;
    int offsetY = 20;
    int startY = 0;
    int endY = 0;
    int startLayerNumber = -1;
    int mouseMoveY = 0;
    int frameOffset = 0;
    int layerOffset = 0;

    // The picture no longer shows the content.
    bool contentDirty = true;
    // Where the picture is known to be up to date for the next paint: the
    // columns updateFrame() asked for and rows redrawn on their own. A paint
    // of these alone needs no redraw.
    QRegion freshRegion;
    // The layer whose row took the last press in the frame grid; moves and
    // releases go to it, wherever the pointer is.
    QPointer<Layer> pressedLayer;
    // A press on a layer name (not on its visibility dot) started a layer drag.
    bool draggingLayer = false;
};

#endif
