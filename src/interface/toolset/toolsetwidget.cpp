/*
 * Lays out the tool buttons and turns a choice of tool into a fixed sequence: make it current on
 * the canvas, push its properties through the Editor, then check its button. Clicks and
 * setCurrentTool() both end in the same slots, so the sequence is identical for either. Selection
 * must come before the pushes, because the Editor's setters act on whatever tool is current. Where
 * a slot pushes a property twice, the first value is meant for the drawing state and the closing
 * -1 marks the option as absent. Clear stands apart: it selects nothing and is passed on as a
 * signal.
 */
#include "toolsetwidget.h"

#include <QFrame>
#include <QGridLayout>
#include <QToolButton>

#include "basetool.h"
#include "editor.h"
#include "scribblearea.h"

ToolSetWidget::ToolSetWidget(QString title, Editor* editor)
    : QDockWidget(title, editor, Qt::WindowFlags()), editor(editor)
{
    auto* frame = new QFrame();
    setWidget(frame);
    auto* layout = new QGridLayout();

    pencilButton = newToolButton(QIcon(QStringLiteral(":icons/pencil2.png")),
                                 QStringLiteral("Pencil Tool <b>(N)</b>: Sketch with pencil"));
    selectButton = newToolButton(QIcon(QStringLiteral(":icons/select.png")),
                                 QStringLiteral("Select Tool <b>(V)</b>: Select an object"));
    moveButton = newToolButton(QIcon(QStringLiteral(":icons/arrow.png")),
                               QStringLiteral("Move Tool <b>(Q)</b>: Move an object"));
    handButton = newToolButton(QIcon(QStringLiteral(":icons/hand.png")),
                               QStringLiteral("Hand Tool <b>(H)</b>: Move the canvas"));
    penButton = newToolButton(QIcon(QStringLiteral(":icons/pen.png")),
                              QStringLiteral("Pen Tool <b>(P)</b>: Sketch with pen"));
    eraserButton = newToolButton(QIcon(QStringLiteral(":icons/eraser.png")),
                                 QStringLiteral("Eraser Tool <b>(E)</b>: Erase"));
    polylineButton = newToolButton(QIcon(QStringLiteral(":icons/polyline.png")),
                                   QStringLiteral("Polyline Tool <b>(Y)</b>: Create line/curves"));
    bucketButton = newToolButton(QIcon(QStringLiteral(":icons/bucket.png")),
                                 QStringLiteral("Paint Bucket Tool <b>(K)</b>: Fill selected area with a color"));
    brushButton = newToolButton(QIcon(QStringLiteral(":icons/brush.png")),
                                QStringLiteral("Brush Tool <b>(B)</b>: Paint smooth stroke with a brush"));
    eyedropperButton = newToolButton(QIcon(QStringLiteral(":icons/eyedropper.png")),
                                     QStringLiteral("Eyedropper Tool <b>(I)</b>: Set color from the stage"));
    clearButton = newToolButton(QIcon(QStringLiteral(":icons/clear.png")),
                                QStringLiteral("Clear Tool <b>(L)</b>: Erases content of selected frame"));
    smudgeButton = newToolButton(QIcon(QStringLiteral(":icons/smudge.png")),
                                 QStringLiteral("Smudge Tool <b>(A)</b>: Edit polyline/curves"));

    pencilButton->setWhatsThis(QStringLiteral("Pencil Tool (N)"));
    selectButton->setWhatsThis(QStringLiteral("Select Tool (V)"));
    moveButton->setWhatsThis(QStringLiteral("Move Tool (Q)"));
    handButton->setWhatsThis(QStringLiteral("Hand Tool (H)"));
    penButton->setWhatsThis(QStringLiteral("Pen Tool (P)"));
    eraserButton->setWhatsThis(QStringLiteral("Eraser Tool (E)"));
    polylineButton->setWhatsThis(QStringLiteral("Polyline Tool (Y)"));
    bucketButton->setWhatsThis(QStringLiteral("Paint Bucket Tool(K)"));
    brushButton->setWhatsThis(QStringLiteral("Brush Tool(B)"));
    eyedropperButton->setWhatsThis(QStringLiteral("Eyedropper Tool (I)"));
    clearButton->setWhatsThis(QStringLiteral("Clear Tool"));
    smudgeButton->setWhatsThis(QStringLiteral("Smudge Tool (A)"));

    // The Clear button is left out because it is a one-time action: it has no checked state to
    // show or reset.
    const QList<QToolButton*> toolButtons = {pencilButton,   selectButton, moveButton,
                                             handButton,     penButton,    eraserButton,
                                             polylineButton, bucketButton, brushButton,
                                             eyedropperButton, smudgeButton};
    for (QToolButton* button : toolButtons)
        button->setCheckable(true);
    // This sets the mark only. setChecked() does not emit clicked(), so pencilOn() does not run
    // here and the canvas is not told of a tool.
    pencilButton->setChecked(true);

    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    // Grid positions are kept apart from the creation order above; moving a button means changing
    // its row and column here and nothing else.
    const struct {
        QToolButton* button;
        int row;
        int column;
    } cells[] = {{moveButton, 0, 0},     {clearButton, 0, 1},  {selectButton, 1, 0},
                 {brushButton, 1, 1},    {polylineButton, 2, 0}, {smudgeButton, 2, 1},
                 {penButton, 3, 0},      {handButton, 3, 1},   {pencilButton, 4, 0},
                 {bucketButton, 4, 1},   {eyedropperButton, 5, 0}, {eraserButton, 5, 1}};
    // The two columns meet in the middle.
    for (const auto& cell : cells) {
        layout->addWidget(cell.button, cell.row, cell.column);
        // The alignment is set after addWidget() because the layout looks the button up among its
        // own items and ignores one it does not yet hold.
        layout->setAlignment(cell.button, cell.column == 0 ? Qt::AlignRight : Qt::AlignLeft);
    }

    frame->setLayout(layout);
    frame->setMaximumHeight(193);
    setMaximumHeight(200);

    // clicked() fires for user clicks and not for setChecked(), so the slots can change the check
    // marks without calling one another.
    connect(pencilButton, &QToolButton::clicked, this, &ToolSetWidget::pencilOn);
    connect(selectButton, &QToolButton::clicked, this, &ToolSetWidget::selectOn);
    connect(moveButton, &QToolButton::clicked, this, &ToolSetWidget::moveOn);
    connect(handButton, &QToolButton::clicked, this, &ToolSetWidget::handOn);
    connect(penButton, &QToolButton::clicked, this, &ToolSetWidget::penOn);
    connect(eraserButton, &QToolButton::clicked, this, &ToolSetWidget::eraserOn);
    connect(polylineButton, &QToolButton::clicked, this, &ToolSetWidget::polylineOn);
    connect(bucketButton, &QToolButton::clicked, this, &ToolSetWidget::bucketOn);
    connect(brushButton, &QToolButton::clicked, this, &ToolSetWidget::brushOn);
    connect(eyedropperButton, &QToolButton::clicked, this, &ToolSetWidget::eyedropperOn);
    connect(smudgeButton, &QToolButton::clicked, this, &ToolSetWidget::smudgeOn);
    // Signal to signal: a click on Clear is re-emitted for whoever listens to this dock.
    connect(clearButton, &QToolButton::clicked, this, &ToolSetWidget::clearButtonClicked);
}

// The dock is the first parent; setting the layout on the frame later moves the button under the
// frame.
QToolButton* ToolSetWidget::newToolButton(const QIcon& icon, QString toolTip)
{
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(32, 32);
    button->setIcon(icon);
    button->setToolTip(toolTip);
    return button;
}

// The buttons are in no exclusive group, so the marks are cleared by hand. A new tool button has
// to be added to this list as well as to the one in the constructor, or it would stay checked
// beside the next tool.
void ToolSetWidget::deselectAllTools()
{
    for (QToolButton* button : {pencilButton, selectButton, moveButton, handButton, penButton,
                                eraserButton, polylineButton, bucketButton, brushButton,
                                eyedropperButton, smudgeButton})
        button->setChecked(false);
}

// Returns a copy, taken after the switch. The slots go on to call setters that can change the live
// properties, and the copy keeps the values they still have to read from changing midway.
Properties ToolSetWidget::selectTool(ToolType type)
{
    ScribbleArea* canvas = editor->getScribbleArea();
    canvas->setCurrentTool(type);
    return canvas->currentTool()->properties;
}

// The options dock disables a control on a negative value, so after these six calls both sliders
// and all four switches are disabled.
void ToolSetWidget::pushNoProperties()
{
    editor->setWidth(-1);
    editor->setFeather(-1);
    editor->setPressure(-1);
    editor->setInvisibility(-1);
    editor->setPreserveAlpha(-1);
    editor->setFollowContour(-1);
}

// Clicking the button of the current tool toggles it off before the slot runs. Checking it again
// here keeps one tool marked, however often the same button is clicked.
void ToolSetWidget::checkOnly(QToolButton* button)
{
    deselectAllTools();
    button->setChecked(true);
}

void ToolSetWidget::pencilOn()
{
    const Properties tool = selectTool(PENCIL);
    editor->setWidth(tool.width);
    // The tool's feather goes out first and -1 second. The order matters: the last value is the
    // one left showing, so the reverse would leave the Feather slider enabled for a tool that is
    // meant to show none.
    editor->setFeather(tool.feather);
    editor->setFeather(-1);
    editor->setPressure(tool.pressure);
    editor->setPreserveAlpha(tool.preserveAlpha);
    editor->setFollowContour(-1);
    editor->setInvisibility(-1);
    checkOnly(pencilButton);
}

void ToolSetWidget::eraserOn()
{
    // The eraser ends with Size and Pressure available. Its feather is pushed before being marked
    // absent, and preserve-alpha and invisibility are set to 0 first, so that a switch left on by
    // the previous tool does not carry over into erasing.
    const Properties tool = selectTool(ERASER);
    editor->setWidth(tool.width);
    editor->setFeather(tool.feather);
    editor->setPressure(tool.pressure);
    editor->setPreserveAlpha(0);
    editor->setInvisibility(0);
    editor->setFeather(-1);
    editor->setPreserveAlpha(-1);
    editor->setFollowContour(-1);
    editor->setInvisibility(-1);
    checkOnly(eraserButton);
}

void ToolSetWidget::selectOn()
{
    selectTool(SELECT);
    pushNoProperties();
    checkOnly(selectButton);
}

void ToolSetWidget::moveOn()
{
    selectTool(MOVE);
    pushNoProperties();
    checkOnly(moveButton);
}

// Choosing the hand again while it is current resets the view.
void ToolSetWidget::handOn()
{
    ScribbleArea* canvas = editor->getScribbleArea();
    // This has to be tested before selectTool(), after which the current tool would be the hand
    // every time and a first click would reset the view too. The null check covers a canvas that
    // has no current tool yet.
    if (canvas->currentTool() && canvas->currentTool()->type() == HAND)
        canvas->resetView();
    selectTool(HAND);
    pushNoProperties();
    checkOnly(handButton);
}

// The smudge tool and the eyedropper turn the canvas's invisibility and
// preserve-alpha switches off before showing them disabled.
void ToolSetWidget::pushSwitchesOff()
{
    editor->setWidth(-1);
    editor->setFeather(-1);
    editor->setPressure(-1);
    // In each pair 0 comes before -1: 0 switches the effect off, and -1 then disables its box.
    // With the order reversed the box would end up enabled and unchecked.
    editor->setInvisibility(0);
    editor->setInvisibility(-1);
    editor->setPreserveAlpha(0);
    editor->setPreserveAlpha(-1);
    editor->setFollowContour(-1);
}

void ToolSetWidget::smudgeOn()
{
    selectTool(SMUDGE);
    pushSwitchesOff();
    checkOnly(smudgeButton);
}

// The pen shows its own width: forcing 2 here would overwrite the width the
// user gave it (and its stored value) at every switch.
void ToolSetWidget::penOn()
{
    const Properties tool = selectTool(PEN);
    // All properties go over in one call with no -1 added afterwards, so which options are offered
    // depends on the values the pen itself holds.
    editor->setToolProperties(tool);
    checkOnly(penButton);
}

// The polyline draws with the pen's width, and a width or feather set while
// it is current lands in the pen. So Size shows the pen's width, and showing
// Feather disabled must not leave -1 in the pen's feather.
void ToolSetWidget::polylineOn()
{
    const Properties tool = selectTool(POLYLINE);
    // A reference, not a copy: the feather is written back through it below, and a copy would
    // leave the pen itself unrestored.
    Properties& pen = editor->getScribbleArea()->getTool(PEN)->properties;
    // Saved before the -1 is pushed. With a pen feather of 10, setFeather(-1) would leave -1 in
    // the pen, and the assignment after it puts 10 back; the slider stays disabled because the
    // assignment bypasses the Editor.
    const qreal penFeather = pen.feather;
    editor->setWidth(pen.width);
    editor->setFeather(-1);
    pen.feather = penFeather;
    // From here the values come from the polyline's own properties; width and feather are the ones
    // tied to the pen.
    editor->setPressure(tool.pressure);
    editor->setInvisibility(tool.invisibility);
    editor->setPreserveAlpha(tool.preserveAlpha);
    editor->setFollowContour(-1);
    checkOnly(polylineButton);
}

void ToolSetWidget::bucketOn()
{
    const Properties tool = selectTool(BUCKET);
    editor->setWidth(-1);
    // The bucket shows no options at all in the end, yet it is not handled by pushNoProperties():
    // its feather has to be passed on, and pressure, invisibility and preserve-alpha have to be
    // turned off, before each is marked absent.
    editor->setFeather(tool.feather);
    editor->setFeather(-1);
    editor->setPressure(0);
    editor->setPressure(-1);
    editor->setInvisibility(0);
    editor->setInvisibility(-1);
    editor->setPreserveAlpha(0);
    editor->setPreserveAlpha(-1);
    editor->setFollowContour(-1);
    checkOnly(bucketButton);
}

void ToolSetWidget::eyedropperOn()
{
    selectTool(EYEDROPPER);
    pushSwitchesOff();
    checkOnly(eyedropperButton);
}

void ToolSetWidget::brushOn()
{
    const Properties tool = selectTool(BRUSH);
    editor->setToolProperties(tool);
    // Follows the full push so that it overrides the invisibility just sent; placed earlier, it
    // would be replaced by the brush's own value.
    editor->setInvisibility(-1);
    checkOnly(brushButton);
}

// Selects a tool from code with the same effects as a click, including the hand's: passing HAND
// while the hand is current resets the view.
void ToolSetWidget::setCurrentTool(ToolType type)
{
    // A new tool kind needs a case here; without one the call leaves the previous tool current and
    // its button checked.
    switch (type) {
    case PENCIL: pencilOn(); break;
    case ERASER: eraserOn(); break;
    case SELECT: selectOn(); break;
    case MOVE: moveOn(); break;
    case HAND: handOn(); break;
    case SMUDGE: smudgeOn(); break;
    case PEN: penOn(); break;
    case POLYLINE: polylineOn(); break;
    case BUCKET: bucketOn(); break;
    case EYEDROPPER: eyedropperOn(); break;
    case BRUSH: brushOn(); break;
    }
}
