#ifndef TIMECONTROLS_H
#define TIMECONTROLS_H

#include <QToolBar>

class QPushButton;
class QSpinBox;

// The playback buttons and the frame-rate box at the right end of the
// timeline's key bar. Clicks leave as its own signals, which the dock relays.
class TimeControls : public QToolBar
{
    Q_OBJECT

public:
    explicit TimeControls(QWidget* parent);

    // Shows the rate, held to 1..50 by the box; a change is announced as a
    // user's edit would be (fpsClick).
    void setFps(int value);

    QPushButton* endButton = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* loopButton = nullptr;
    QPushButton* soundButton = nullptr;
    QSpinBox* fpsBox = nullptr;

signals:
    void playClick();
    void endClick();
    void startClick();
    void loopClick(bool checked);
    void soundClick();
    void fpsClick(int fps);

public slots:
    // Checks or unchecks Loop without a click, so no loopClick follows.
    void toggleLoop(bool checked);
};

#endif
