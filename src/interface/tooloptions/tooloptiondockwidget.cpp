/*
 * Builds the option controls and keeps them in step with the Editor in both directions. User edits
 * leave through the controls' signals to the Editor's apply slots, and the Editor's value signals
 * come back to the setters here, which pass them to showSize() or showSwitch(). Those two decide
 * between disabling a control and showing a value. The controls are created in the constructor, so
 * they exist before makeConnectionToEditor() wires them.
 */
#include "tooloptiondockwidget.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QSettings>
#include <QToolButton>

#include "editor.h"
#include "plaindebug.h"
#include "spinslider.h"

namespace {

QPixmap swatch(const QColor& colour)
{
    QPixmap pixmap(30, 30);
    pixmap.fill(colour);
    return pixmap;
}

// The box is created without a parent; it gets one when the layout holding it is set on the frame.
QCheckBox* optionBox(const QString& text, const QString& toolTip, bool checked)
{
    auto* box = new QCheckBox(text);
    box->setFont(QFont(QStringLiteral("Helvetica"), 10));
    box->setToolTip(toolTip);
    box->setChecked(checked);
    return box;
}

// A negative value: the current tool has no such switch.
void showSwitch(QCheckBox* box, int value)
{
    // The check mark is left as it was, so a disabled box still shows its last state.
    if (value < 0) {
        box->setEnabled(false);
        return;
    }
    // setChecked() does not emit clicked(), the signal wired to the Editor, so showing a value
    // here does not send it back as a user edit.
    box->setEnabled(true);
    box->setChecked(value > 0);
}

void showSize(SpinSlider* slider, qreal value)
{
    // The slider keeps its last number and handle position while disabled. Zero is not negative:
    // it enables the slider, shows 0.0 and puts the handle at the left end.
    if (value < 0) {
        slider->setEnabled(false);
        return;
    }
    slider->setEnabled(true);
    slider->setValue(value);
}

}

ToolOptionDockWidget::ToolOptionDockWidget(QWidget* parent) : QDockWidget(parent, Qt::WindowFlags())
{
    createUI();
}

void ToolOptionDockWidget::createUI()
{
    // Ownership runs downward: setWidget() gives the frame to the dock, and setLayout() gives the
    // frame the layout and the controls in it, so nothing here needs deleting by hand.
    auto* frame = new QFrame();
    auto* layout = new QGridLayout();
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));

    auto* colourLabel = new QLabel(tr("Color:"));
    colourLabel->setFont(QFont(QStringLiteral("Helvetica"), 10));

    colourSwatch = new QToolButton(this);
    colourSwatch->setIcon(swatch(Qt::black));
    colourSwatch->setToolTip(QStringLiteral("Display Colors"));

    sizeSlider = new SpinSlider(QStringLiteral("Size"), QStringLiteral("log"), QStringLiteral("real"),
                                0.2, 200, this);
    // A missing setting converts to 0, so on a first run the slider reads 0.0 with its handle at
    // the left end until the Editor announces a width.
    sizeSlider->setValue(settings.value(QStringLiteral("pencilWidth")).toReal());
    sizeSlider->setToolTip(QStringLiteral("Set Pen Width"));

    featherSlider = new SpinSlider(QStringLiteral("Feather"), QStringLiteral("log"),
                                   QStringLiteral("real"), 0.2, 200, this);
    featherSlider->setValue(settings.value(QStringLiteral("pencilFeather")).toReal());

    // The starting check marks are placeholders for display; they hold until the Editor announces
    // the tool's own values.
    pressureBox = optionBox(QStringLiteral("Pressure"), QStringLiteral("Size with pressure"), true);
    invisibleBox = optionBox(QStringLiteral("Invisible"), QStringLiteral("Make invisible"), false);
    preserveAlphaBox = optionBox(QStringLiteral("Alpha"), QStringLiteral("Preserve Alpha"), false);
    followContourBox = optionBox(QStringLiteral("Contours"), QStringLiteral("Stop at contours"), false);

    layout->addWidget(colourLabel, 6, 0);
    layout->addWidget(colourSwatch, 6, 1);
    layout->addWidget(sizeSlider, 8, 0, 1, 2);
    layout->addWidget(featherSlider, 9, 0, 1, 2);
    layout->addWidget(pressureBox, 11, 0, 1, 2);
    layout->addWidget(preserveAlphaBox, 12, 0, 1, 2);
    layout->addWidget(followContourBox, 13, 0, 1, 2);
    layout->addWidget(invisibleBox, 14, 0, 1, 2);
    // The empty row below the last switch takes the spare height, which keeps the controls packed
    // at the top.
    layout->setRowStretch(15, 1);

    frame->setLayout(layout);
    setWindowTitle(tr("Options"));
    setWidget(frame);
}

void ToolOptionDockWidget::makeConnectionToEditor(Editor* editor)
{
    // The boxes are wired through clicked() rather than toggled(), because toggled() would also
    // fire when a setter here changes the mark, and the Editor's own announcement would return to
    // it as an edit.
    connect(pressureBox, &QCheckBox::clicked, editor, &Editor::applyPressure);
    connect(invisibleBox, &QCheckBox::clicked, editor, &Editor::applyInvisibility);
    connect(preserveAlphaBox, &QCheckBox::clicked, editor, &Editor::applyPreserveAlpha);
    connect(followContourBox, &QCheckBox::clicked, editor, &Editor::applyFollowContour);
    // SpinSlider emits this during a drag as well as on release, so the Editor receives a stream
    // of widths while the handle moves.
    connect(sizeSlider, &SpinSlider::valueChanged, editor, &Editor::applyWidth);
    connect(featherSlider, &SpinSlider::valueChanged, editor, &Editor::applyFeather);
    connect(colourSwatch, &QToolButton::clicked, this, &ToolOptionDockWidget::clickColorChooseButton);
    // The return path: after these connections a tool change reaches the controls as a series of
    // values, negative where the tool lacks the option.
    connect(editor, &Editor::penWidthValueChange, this, &ToolOptionDockWidget::setPenWidth);
    connect(editor, &Editor::penFeatherValueChange, this, &ToolOptionDockWidget::setPenFeather);
    connect(editor, &Editor::penInvisiblityValueChange, this, &ToolOptionDockWidget::setPenInvisibility);
    connect(editor, &Editor::penPreserveAlphaValueChange, this, &ToolOptionDockWidget::setPreserveAlpha);
    connect(editor, &Editor::penPressureValueChange, this, &ToolOptionDockWidget::setPressure);
    connect(editor, &Editor::penFollowContourValueChange, this, &ToolOptionDockWidget::setFollowContour);
    connect(editor, &Editor::penColorValueChange, this, &ToolOptionDockWidget::setColour);
    plainDebug() << "Tool Option Widget connect to Editor";
}

void ToolOptionDockWidget::setPenWidth(qreal width)
{
    showSize(sizeSlider, width);
}

void ToolOptionDockWidget::setPenFeather(qreal feather)
{
    plainDebug() << QString::asprintf("Set Feather Value %lf", feather);
    showSize(featherSlider, feather);
}

void ToolOptionDockWidget::setPenInvisibility(int invisibility)
{
    showSwitch(invisibleBox, invisibility);
}

void ToolOptionDockWidget::setPressure(int pressure)
{
    showSwitch(pressureBox, pressure);
}

void ToolOptionDockWidget::setPreserveAlpha(int preserveAlpha)
{
    plainDebug() << QStringLiteral("Setting - Preserve Alpha=") + QString::number(preserveAlpha);
    showSwitch(preserveAlphaBox, preserveAlpha);
}

void ToolOptionDockWidget::setFollowContour(int followContour)
{
    showSwitch(followContourBox, followContour);
}

// A new pixmap is painted for each colour, since the icon holds a picture and does not follow the
// colour by itself.
void ToolOptionDockWidget::setColour(QColor colour)
{
    colourSwatch->setIcon(swatch(colour));
}

void ToolOptionDockWidget::clickColorChooseButton()
{
    plainDebug() << "Clock Colour choose button.";
}
