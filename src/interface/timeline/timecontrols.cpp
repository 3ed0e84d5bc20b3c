/*
 * Lays out a toolbar of playback buttons with a frame-rate box and turns their clicks into the
 * class's own signals. The rate is read from the store once, in the constructor, and nothing here
 * writes it back. Later changes come in through setFps and toggleLoop: the first is announced like
 * a user's edit, the second is silent.
 */
#include "timecontrols.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include "framerate.h"

TimeControls::TimeControls(QWidget* parent) : QToolBar(parent)
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));

    fpsBox = new QSpinBox();
    fpsBox->setFont(QFont(QStringLiteral("Helvetica"), 10));
    fpsBox->setFixedHeight(22);
    // The stored rate is set before the range, so one outside it shows clamped.
    fpsBox->setValue(settings.value(QStringLiteral("fps")).toInt());
    // With limits 1 and 50, a missing rate reads as 0 and is raised to 1, while a stored 80 passes
    // the spin box's initial 0 to 99 range and drops to 50 here.
    fpsBox->setRange(minimumFps, maximumFps);
    fpsBox->setToolTip(QStringLiteral("Frames per second"));
    fpsBox->setFocusPolicy(Qt::NoFocus);

    auto* playButton = new QPushButton();
    endButton = new QPushButton();
    startButton = new QPushButton();
    loopButton = new QPushButton();
    soundButton = new QPushButton();

    auto* separator = new QLabel();
    separator->setPixmap(QPixmap(QStringLiteral(":icons/controls/separator.png")));
    separator->setFixedSize(37, 31);
    auto* fpsLabel = new QLabel(tr("Fps: "));
    fpsLabel->setIndent(6);

    playButton->setIcon(QIcon(QStringLiteral(":icons/controls/play.png")));
    loopButton->setIcon(QIcon(QStringLiteral(":icons/controls/loop.png")));
    soundButton->setIcon(QIcon(QStringLiteral(":icons/controls/sound.png")));
    endButton->setIcon(QIcon(QStringLiteral(":icons/controls/endplay.png")));
    startButton->setIcon(QIcon(QStringLiteral(":icons/controls/startplay.png")));
    playButton->setToolTip(tr("Play"));
    loopButton->setToolTip(tr("Loop"));
    soundButton->setToolTip(tr("Sound on/off"));
    endButton->setToolTip(tr("End"));
    startButton->setToolTip(tr("Start"));

    loopButton->setCheckable(true);
    soundButton->setCheckable(true);
    soundButton->setChecked(true);

    addWidget(separator);
    addWidget(startButton);
    addWidget(playButton);
    addWidget(endButton);
    addWidget(loopButton);
    addWidget(soundButton);
    addWidget(fpsLabel);
    addWidget(fpsBox);

    // Last, so the stored rate set above is not announced.
    connect(playButton, &QPushButton::clicked, this, &TimeControls::playClick);
    connect(endButton, &QPushButton::clicked, this, &TimeControls::endClick);
    connect(startButton, &QPushButton::clicked, this, &TimeControls::startClick);
    // Bound to clicked rather than toggled, because toggled would also fire from toggleLoop() and
    // send the change back out.
    connect(loopButton, &QPushButton::clicked, this, &TimeControls::loopClick);
    connect(soundButton, &QPushButton::clicked, this, &TimeControls::soundClick);
    connect(fpsBox, qOverload<int>(&QSpinBox::valueChanged), this, &TimeControls::fpsClick);
}

// Emits only when the shown value changes: from 12, a call with 80 shows 50 and sends
// fpsClick(50); a second call with 80 sends nothing.
void TimeControls::setFps(int value)
{
    fpsBox->setValue(value);
}

void TimeControls::toggleLoop(bool checked)
{
    loopButton->setChecked(checked);
}
