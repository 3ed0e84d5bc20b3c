/*
 * Builds a dock of six checkable buttons and ties them to the canvas and the editor. A click goes
 * out as a toggle request; the new state of the line and onion buttons comes back from the editor
 * by signal into the four slots, which set the matching button. The constructor runs createUI(),
 * so the buttons exist before makeConnectionToEditor() connects them.
 */
#include "displayoptiondockwidget.h"

#include <QFrame>
#include <QGridLayout>
#include <QToolButton>

#include "editor.h"
#include "scribblearea.h"

DisplayOptionDockWidget::DisplayOptionDockWidget(QWidget* parent)
    : QDockWidget(parent, Qt::WindowFlags())
{
    createUI();
    setWindowTitle(tr("Display Options"));
    setMaximumHeight(60);
}

void DisplayOptionDockWidget::createUI()
{
    auto* frame = new QFrame();
    auto makeButton = [frame](const char* icon, const char* toolTip) {
        auto* button = new QToolButton(frame);
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setToolTip(QLatin1String(toolTip));
        button->setIconSize(QSize(21, 21));
        button->setCheckable(true);
        return button;
    };
    thinLinesButton = makeButton(":icons/thinlines5.png", "Show invisible lines");
    outlinesButton = makeButton(":icons/outlines5.png", "Show outlines only");
    mirrorButton = makeButton(":icons/mirror.png", "Horizontal flip");
    mirrorVButton = makeButton(":icons/mirrorV.png", "Vertical flip");
    onionPrevButton = makeButton(":icons/onionPrev.png", "Onion skin previous frame");
    onionNextButton = makeButton(":icons/onionNext.png", "Onion skin next frame");
    // Set before any connection exists, so only the button's look changes here.
    onionPrevButton->setChecked(true);

    auto* layout = new QGridLayout();
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    // Column 0 holds the flips, column 1 the line display and column 2 the onion skins; the grid
    // positions, not the order of creation, set the places.
    layout->addWidget(thinLinesButton, 0, 1);
    layout->addWidget(outlinesButton, 1, 1);
    layout->addWidget(mirrorButton, 0, 0);
    layout->addWidget(mirrorVButton, 1, 0);
    layout->addWidget(onionPrevButton, 0, 2);
    layout->addWidget(onionNextButton, 1, 2);
    frame->setLayout(layout);
    // The dock becomes the frame's parent here, so the buttons, which are children of the frame,
    // are destroyed with it.
    setWidget(frame);
}

void DisplayOptionDockWidget::makeConnectionToEditor(Editor* editor)
{
    ScribbleArea* canvas = editor->getScribbleArea();
    // The clicked signal, unlike toggled, is not sent by setChecked(), so a state coming back from
    // the editor does not set off another toggle.
    connect(thinLinesButton, &QToolButton::clicked, canvas, &ScribbleArea::toggleThinLines);
    connect(outlinesButton, &QToolButton::clicked, canvas, &ScribbleArea::toggleOutlines);
    connect(onionPrevButton, &QToolButton::clicked, editor, &Editor::toggleOnionPrev);
    connect(onionNextButton, &QToolButton::clicked, editor, &Editor::toggleOnionNext);
    connect(mirrorButton, &QToolButton::clicked, editor, &Editor::toggleMirror);
    connect(mirrorVButton, &QToolButton::clicked, editor, &Editor::toggleMirrorV);
    connect(editor, &Editor::changeOutlinesButton, this, &DisplayOptionDockWidget::changeOutlinesButton);
    connect(editor, &Editor::changeThinLinesButton, this, &DisplayOptionDockWidget::changeThinLinesButton);
    connect(editor, &Editor::onionPrevChanged, this, &DisplayOptionDockWidget::onionPrevChanged);
    connect(editor, &Editor::onionNextChanged, this, &DisplayOptionDockWidget::onionNextChanged);
}

void DisplayOptionDockWidget::changeOutlinesButton(bool checked)
{
    outlinesButton->setChecked(checked);
}

void DisplayOptionDockWidget::changeThinLinesButton(bool checked)
{
    thinLinesButton->setChecked(checked);
}

void DisplayOptionDockWidget::onionPrevChanged(bool checked)
{
    onionPrevButton->setChecked(checked);
}

void DisplayOptionDockWidget::onionNextChanged(bool checked)
{
    onionNextButton->setChecked(checked);
}
