#ifndef TIMELINE_H
#define TIMELINE_H

#include <QDockWidget>
#include <QString>

class Editor;
class QScrollBar;
class TimeControls;
class TimeLineCells;

// The timeline dock at the bottom of the main window: the layer names and the
// frame grid with their button bars, the playback controls and the scroll
// bars. It owns no document state: its buttons leave it as its own signals,
// which the main window connects to the Editor, and the Editor keeps it in
// step through the slots.
class TimeLine : public QDockWidget
{
    Q_OBJECT

public:
    TimeLine(QWidget* parent, Editor* editor);

    // The timeline length in frames the frame grid holds.
    int getFrameLength() const;
    // Shows the rate in the frame-rate box, held to 1..50; a change there
    // reaches the Editor as the box's own edit does.
    void setFps(int value);
    // Widens the horizontal range when the number in the text exceeds the
    // timeline length, and stores it under "length" for the next start.
    void forceUpdateLength(QString frames);
    // Inverts the frame grid's short-scrub mode and stores it.
    void toggleShortScrub();

    QScrollBar* hScrollBar = nullptr;
    QScrollBar* vScrollBar = nullptr;
    // The current frame is being dragged in the frame grid.
    bool scrubbing = false;
    TimeLineCells* trackPanel = nullptr;
    TimeLineCells* layerPanel = nullptr;
    int numberOfLayers = 0;
    TimeControls* timeControls = nullptr;

signals:
    void newBitmapLayer();
    void newVectorLayer();
    void newSoundLayer();
    void newCameraLayer();
    void deleteCurrentLayer();
    void addKeyClick();
    void removeKeyClick();
    void duplicateKeyClick();
    void playClick();
    void endplayClick();
    void startplayClick();
    void loopClick(bool checked);
    void soundClick();
    void fpsClick(int fps);
    // Keys were moved or a layer's properties changed on the timeline.
    void modification();
    void toggleLoop(bool checked);
    void lengthChange(QString length);
    void frameSizeChange(int size);
    void fontSizeChange(int size);
    void labelChange(int label);
    void scrubChange(int scrub);

public slots:
    // Repaints the frame's column of the frame grid.
    void updateFrame(int frameNumber);
    void updateLayerNumber(int number);
    // Recomputes the vertical scroll range and redraws both panels.
    void updateLayerView();
    void updateLength(int frameLength);
    void updateContent();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

#endif
