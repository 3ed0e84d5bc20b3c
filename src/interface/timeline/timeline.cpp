/*
 * Assembles the timeline dock from two TimeLineCells panels, one for layer names and one for the
 * frame grid, with button bars above and shared scroll bars. Button clicks leave as the dock's
 * signals, while calls and signals coming from outside are passed on to the grid or the playback
 * controls. The vertical bar moves both panels so their rows stay level; the horizontal one moves
 * the grid alone. The grid's frame length sets the initial horizontal range, and the dock's height
 * with the layer count sets the vertical one.
 */
#include "timeline.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include "timecontrols.h"
#include "timelinecells.h"

namespace {

QLabel* barLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(QFont(QStringLiteral("Helvetica"), 10));
    label->setIndent(5);
    return label;
}

QToolButton* barButton(const char* icon, const char* toolTip)
{
    auto* button = new QToolButton();
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setToolTip(QLatin1String(toolTip));
    button->setFixedSize(24, 24);
    return button;
}

}

TimeLine::TimeLine(QWidget* parent, Editor* editor) : QDockWidget(parent, Qt::Tool)
{
    auto* inner = new QWidget(this);

    // The panels and the horizontal bar have to exist before updateLength(getFrameLength()) below,
    // which reads the length from trackPanel and sets it on hScrollBar.
    layerPanel = new TimeLineCells(this, editor, QStringLiteral("layers"));
    trackPanel = new TimeLineCells(this, editor, QStringLiteral("tracks"));
    // A layer drag happens in the names panel; its vertical distance goes to both panels so that
    // the dragged row moves in step across them.
    connect(layerPanel, &TimeLineCells::mouseMovedY, layerPanel, &TimeLineCells::setMouseMoveY);
    connect(layerPanel, &TimeLineCells::mouseMovedY, trackPanel, &TimeLineCells::setMouseMoveY);
    numberOfLayers = 0;

    hScrollBar = new QScrollBar(Qt::Horizontal, inner);
    vScrollBar = new QScrollBar(Qt::Vertical, inner);
    vScrollBar->setRange(0, 1);
    vScrollBar->setPageStep(1);
    updateLength(getFrameLength());

    // Left: the layer buttons over the layer names.
    auto* leftWidget = new QWidget();
    // Both panels ask for at least 500 pixels of width. A minimum set on the container itself
    // overrides the one its layout would derive from that, so the splitter can narrow the names to
    // 120.
    leftWidget->setMinimumWidth(120);
    auto* layerButtons = new QWidget();
    layerButtons->setFixedHeight(31);
    auto* layerBar = new QToolBar(layerButtons);
    layerBar->addWidget(barLabel(tr("Layers:")));
    QToolButton* addLayerButton = barButton(":icons/add.png", "Add Layer");
    QToolButton* removeLayerButton = barButton(":icons/remove.png", "Remove Layer");
    layerBar->addWidget(addLayerButton);
    layerBar->addWidget(removeLayerButton);
    auto* layerButtonsLayout = new QHBoxLayout();
    layerButtonsLayout->setAlignment(Qt::AlignLeft);
    layerButtonsLayout->setContentsMargins(0, 0, 0, 0);
    layerButtonsLayout->addWidget(layerBar);
    layerButtons->setLayout(layerButtonsLayout);

    auto* layerMenu = new QMenu(tr("&Layer"), this);
    QAction* newBitmap = layerMenu->addAction(QIcon(QStringLiteral(":icons/layer-bitmap.png")), tr("New Bitmap Layer"));
    QAction* newVector = layerMenu->addAction(QIcon(QStringLiteral(":icons/layer-vector.png")), tr("New Vector Layer"));
    QAction* newSound = layerMenu->addAction(QIcon(QStringLiteral(":icons/layer-sound.png")), tr("New Sound Layer"));
    QAction* newCamera = layerMenu->addAction(QIcon(QStringLiteral(":icons/layer-camera.png")), tr("New Camera Layer"));
    addLayerButton->setMenu(layerMenu);
    // The button has no clicked handler: a press opens the menu, and the four actions do the work.
    addLayerButton->setPopupMode(QToolButton::InstantPopup);

    auto* leftLayout = new QGridLayout();
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(layerButtons, 0, 0);
    leftLayout->addWidget(layerPanel, 1, 0);
    leftWidget->setLayout(leftLayout);

    // Right: the key buttons and the playback controls over the frame grid.
    auto* rightWidget = new QWidget();
    auto* keyButtons = new QWidget();
    keyButtons->setFixedHeight(31);
    auto* keyBar = new QToolBar(keyButtons);
    keyBar->addWidget(barLabel(tr("Keys:")));
    QToolButton* addKeyButton = barButton(":icons/add.png", "Add Frame");
    QToolButton* removeKeyButton = barButton(":icons/remove.png", "Remove Frame");
    QToolButton* duplicateKeyButton = barButton(":icons/controls/duplicate.png", "Duplicate Frame");
    keyBar->addWidget(addKeyButton);
    keyBar->addWidget(removeKeyButton);
    keyBar->addWidget(duplicateKeyButton);
    timeControls = new TimeControls(this);
    auto* keyButtonsLayout = new QHBoxLayout();
    keyButtonsLayout->setContentsMargins(0, 0, 0, 0);
    keyButtonsLayout->setSpacing(0);
    keyButtonsLayout->addWidget(keyBar);
    keyButtonsLayout->addStretch(1);
    keyButtonsLayout->addWidget(timeControls);
    keyButtons->setLayout(keyButtonsLayout);

    auto* rightLayout = new QGridLayout();
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(keyButtons, 0, 0);
    rightLayout->addWidget(trackPanel, 1, 0);
    rightWidget->setLayout(rightLayout);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(leftWidget);
    splitter->addWidget(rightWidget);
    // The sizes act as weights: the splitter scales them to its real width but keeps each side's
    // minimum.
    splitter->setSizes({100, 600});

    auto* layout = new QGridLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 0, 0);
    layout->addWidget(vScrollBar, 0, 1);
    layout->addWidget(hScrollBar, 1, 0);
    inner->setLayout(layout);
    setWidget(inner);

    setWindowFlags(Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Timeline"));
    setFloating(true);

    connect(hScrollBar, &QScrollBar::valueChanged, trackPanel, &TimeLineCells::hScrollChange);
    connect(vScrollBar, &QScrollBar::valueChanged, trackPanel, &TimeLineCells::vScrollChange);
    connect(vScrollBar, &QScrollBar::valueChanged, layerPanel, &TimeLineCells::vScrollChange);

    connect(newBitmap, &QAction::triggered, this, &TimeLine::newBitmapLayer);
    connect(newVector, &QAction::triggered, this, &TimeLine::newVectorLayer);
    connect(newSound, &QAction::triggered, this, &TimeLine::newSoundLayer);
    connect(newCamera, &QAction::triggered, this, &TimeLine::newCameraLayer);
    connect(removeLayerButton, &QToolButton::clicked, this, &TimeLine::deleteCurrentLayer);
    connect(addKeyButton, &QToolButton::clicked, this, &TimeLine::addKeyClick);
    connect(removeKeyButton, &QToolButton::clicked, this, &TimeLine::removeKeyClick);
    connect(duplicateKeyButton, &QToolButton::clicked, this, &TimeLine::duplicateKeyClick);

    connect(timeControls, &TimeControls::playClick, this, &TimeLine::playClick);
    connect(timeControls, &TimeControls::endClick, this, &TimeLine::endplayClick);
    connect(timeControls, &TimeControls::startClick, this, &TimeLine::startplayClick);
    connect(timeControls, &TimeControls::loopClick, this, &TimeLine::loopClick);
    connect(timeControls, &TimeControls::soundClick, this, &TimeLine::soundClick);
    connect(timeControls, &TimeControls::fpsClick, this, &TimeLine::fpsClick);

    // These signals run inwards: no method of the dock emits them, it only passes them on to the
    // grid or the playback controls.
    connect(this, &TimeLine::toggleLoop, timeControls, &TimeControls::toggleLoop);
    // The grid's lengthChange slot calls back updateLength() here, so the horizontal range follows
    // a new length.
    connect(this, &TimeLine::lengthChange, trackPanel, &TimeLineCells::lengthChange);
    connect(this, &TimeLine::frameSizeChange, trackPanel, &TimeLineCells::frameSizeChange);
    connect(this, &TimeLine::fontSizeChange, trackPanel, &TimeLineCells::fontSizeChange);
    connect(this, &TimeLine::labelChange, trackPanel, &TimeLineCells::labelChange);
    connect(this, &TimeLine::scrubChange, trackPanel, &TimeLineCells::scrubChange);

    scrubbing = false;
}

int TimeLine::getFrameLength() const
{
    return trackPanel->getFrameLength();
}

void TimeLine::setFps(int value)
{
    timeControls->setFps(value);
}

// The grid's own length stays: later calls compare against the length read at
// start or set in the preferences; the stored one takes effect at the next start.
void TimeLine::forceUpdateLength(QString frames)
{
    const int count = frames.toInt();
    // Text that is no number reads as 0 and ends here, as does a count within the grid's length.
    // With a grid length of 240, "240" changes nothing, while "300" sets the range to 300 and
    // stores it.
    if (count <= getFrameLength())
        return;
    updateLength(count);
    updateContent();
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("length"), count);
}

void TimeLine::toggleShortScrub()
{
    // Uses the same slot as the scrubChange signal, which sets the flag, stores it and repaints.
    trackPanel->scrubChange(trackPanel->isShortScrub() ? 0 : 1);
}

void TimeLine::updateFrame(int frameNumber)
{
    if (trackPanel)
        trackPanel->updateFrame(frameNumber);
}

// The count is only copied here; it must be passed in again whenever layers are added or removed,
// or the vertical range goes stale.
void TimeLine::updateLayerNumber(int number)
{
    numberOfLayers = number;
    updateLayerView();
}

void TimeLine::updateLayerView()
{
    // Rows that fit below the header and above the horizontal bar, less two. With 200 pixels left
    // and rows of 20 the page is 10 - 2 = 8, so 12 layers give a maximum of 4 and 5 layers give 0,
    // which leaves nothing to scroll.
    const int page = (height() - trackPanel->getOffsetY() - hScrollBar->height()) / trackPanel->getLayerHeight() - 2;
    vScrollBar->setPageStep(page);
    vScrollBar->setMinimum(0);
    vScrollBar->setMaximum(qMax(0, numberOfLayers - vScrollBar->pageStep()));
    update();
    layerPanel->updateContent();
    trackPanel->updateContent();
}

void TimeLine::updateLength(int frameLength)
{
    // The bar's value becomes the grid's frameOffset, the number of frames scrolled off to the
    // left.
    hScrollBar->setMaximum(frameLength);
}

void TimeLine::updateContent()
{
    layerPanel->updateContent();
    trackPanel->updateContent();
    update();
}

// The page step depends on the dock's height, so the vertical range is worked out again after each
// resize.
void TimeLine::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    updateLayerView();
}
