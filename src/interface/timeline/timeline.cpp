#include "timeline.h"

#include <QGridLayout>
#include <QScrollBar>
#include <QSettings>

TimeLine::TimeLine(QWidget* parent, Editor* editor)
    : QDockWidget(parent, Qt::Tool), editor(editor)
{
    auto* inner = new QWidget(this);

    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    frameLength = settings.value(QStringLiteral("length")).toInt();
    if (frameLength == 0)
        frameLength = 240;

    hScrollBar = new QScrollBar(Qt::Horizontal, inner);
    vScrollBar = new QScrollBar(Qt::Vertical, inner);
    vScrollBar->setRange(0, 1);
    vScrollBar->setPageStep(1);
    updateLength(getFrameLength());

    auto* layout = new QGridLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(vScrollBar, 0, 1);
    layout->addWidget(hScrollBar, 1, 0);
    inner->setLayout(layout);
    setWidget(inner);

    setWindowFlags(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Timeline"));
    setFloating(true);
    scrubbing = false;
}

void TimeLine::forceUpdateLength(QString frames)
{
    const int count = frames.toInt();
    if (count <= getFrameLength())
        return;
    updateLength(count);
    updateContent();
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("length"), count);
}

void TimeLine::updateFrame(int)
{
}

void TimeLine::updateLayerNumber(int number)
{
    numberOfLayers = number;
    update();
}

void TimeLine::updateLength(int length)
{
    hScrollBar->setMaximum(length);
}

void TimeLine::updateContent()
{
    update();
}
