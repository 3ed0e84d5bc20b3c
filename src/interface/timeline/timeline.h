#ifndef TIMELINE_H
#define TIMELINE_H

#include <QDockWidget>
#include <QString>

class Editor;
class QScrollBar;

// The timeline dock at the bottom of the main window. It owns no document
// state: its buttons leave it as its own signals, which the main window
// connects to the Editor, and the Editor keeps it in step through the slots.
//
// So far it holds the scroll bars and the timeline length; the two painted
// panels (layer names and frame grid) and the playback controls are built
// into it with the timeline itself.
class TimeLine : public QDockWidget
{
    Q_OBJECT

public:
    TimeLine(QWidget* parent, Editor* editor);

    // The timeline length in frames (setting "length", 240 when missing),
    // as read at start.
    int getFrameLength() const { return frameLength; }
    // Widens the horizontal range when the number in the text exceeds the
    // timeline length, and stores it under "length" for the next start.
    void forceUpdateLength(QString frames);

    QScrollBar* hScrollBar = nullptr;
    QScrollBar* vScrollBar = nullptr;
    bool scrubbing = false;
    int numberOfLayers = 0;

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
    // Keys were moved or a layer renamed on the timeline.
    void modification();
    void toggleLoop(bool checked);
    void lengthChange(QString length);
    void frameSizeChange(int size);
    void fontSizeChange(int size);
    void labelChange(int label);
    void scrubChange(int scrub);

public slots:
    // Repaints the frame's column of the frame grid; nothing until the grid exists.
    void updateFrame(int frameNumber);
    void updateLayerNumber(int number);
    void updateLength(int frameLength);
    void updateContent();

private:
    Editor* editor = nullptr;
    int frameLength = 240;
};

#endif
