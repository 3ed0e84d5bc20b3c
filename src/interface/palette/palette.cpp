/*
 * A dock shows the colour entries of the Editor's current object as a list, with four channel
 * sliders and a swatch to edit the chosen one. The object holds the colours and the list is only a
 * copy of them, so code that changes an entry writes to the object first and then calls
 * updateList(). A row's position doubles as its colour number, and -1 means no row is chosen.
 * Rebuilding is silent, so the Editor hears of a change either through the list's own signals or
 * by a direct call after the rebuild.
 */
#include "palette.h"

#include <QColorDialog>
#include <QFont>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "colourref.h"
#include "editor.h"
#include "object.h"
#include "scribblearea.h"

namespace {

// The 30 by 30 size matches the icon size set on the swatch button, so the colour is shown
// unscaled.
QPixmap swatchPixmap(const QColor& colour)
{
    QPixmap pixmap(30, 30);
    pixmap.fill(colour);
    return pixmap;
}

// The icon of a row: the entry's colour with a faint outline.
QIcon rowIcon(const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 0, 128));
    // A one-pixel pen draws this rectangle's edges at x = 0 and 31 and at y = -1 and 30. The top
    // edge falls outside the pixmap, so only the sides and the bottom show.
    painter.drawRect(QRect(0, -1, 31, 31));
    painter.end();
    return QIcon(pixmap);
}

}

Palette::Palette(Editor* editor) : QDockWidget(editor, Qt::Tool), editor(editor)
{
    // The widgets here are made without a parent; the layouts and setWidget() reparent them, so
    // the dock ends up owning them all.
    auto* content = new QWidget();

    QFont labelFont(QStringLiteral("Helvetica"), 10);
    auto* sliderLayout = new QGridLayout();
    sliderLayout->setContentsMargins(10, 10, 10, 10);
    sliderLayout->setSpacing(2);
    const QString names[] = {tr("Red"), tr("Green"), tr("Blue"), tr("Alpha")};
    // Pointers to the members let one loop create all four sliders; the order must match the names
    // above.
    QSlider** sliders[] = {&redSlider, &greenSlider, &blueSlider, &alphaSlider};
    for (int i = 0; i < 4; ++i) {
        *sliders[i] = new QSlider(Qt::Horizontal);
        (*sliders[i])->setRange(0, 255);
        auto* label = new QLabel(names[i]);
        label->setFont(labelFont);
        sliderLayout->addWidget(label, i, 0);
        sliderLayout->addWidget(*sliders[i], i, 1);
    }

    colourList = new QListWidget();
    auto* buttons = new QToolBar();
    addButton = new QToolButton();
    addButton->setIcon(QIcon(QStringLiteral(":icons/add.png")));
    addButton->setToolTip(QStringLiteral("Add Color"));
    addButton->setFixedSize(30, 30);
    removeButton = new QToolButton();
    removeButton->setIcon(QIcon(QStringLiteral(":icons/remove.png")));
    removeButton->setToolTip(QStringLiteral("Remove Color"));
    removeButton->setFixedSize(30, 30);
    auto* spacer = new QLabel();
    spacer->setFixedWidth(10);
    colourSwatch = new QToolButton();
    colourSwatch->setFixedSize(40, 40);
    colourSwatch->setIcon(swatchPixmap(Qt::black));
    colourSwatch->setIconSize(QSize(30, 30));
    buttons->addWidget(spacer);
    buttons->addWidget(colourSwatch);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);

    colourList->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    colourList->setLineWidth(1);
    // A click on a row leaves the keyboard focus where it was.
    colourList->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(sliderLayout);
    layout->addWidget(buttons);
    layout->addWidget(colourList);
    content->setLayout(layout);
    setWidget(content);

    setWindowFlags(Qt::WindowStaysOnTopHint);
    setFloating(true);
    content->setFixedWidth(150);
    setWindowTitle(tr("Colors"));

    // Both signals come from a user dragging the handle. A setValue() on a slider nobody holds
    // emits neither, so setColour() can move the sliders without editing an entry.
    for (QSlider* slider : {redSlider, greenSlider, blueSlider, alphaSlider}) {
        connect(slider, &QSlider::sliderMoved, this, &Palette::colorSliderMoved);
        connect(slider, &QSlider::sliderReleased, this, &Palette::colourSliderValueChange);
    }
    connect(colourList, &QListWidget::currentItemChanged, this, &Palette::colorListItemChanged);
    connect(colourList, &QListWidget::itemClicked, this, &Palette::clickColorListItem);
    connect(colourList, &QListWidget::itemDoubleClicked, this, &Palette::changeColourName);
    connect(addButton, &QToolButton::clicked, this, &Palette::clickAddColorButton);
    connect(removeButton, &QToolButton::clicked, this, &Palette::clickRemoveColorButton);
    connect(colourSwatch, &QToolButton::clicked, this, &Palette::colourSwatchClicked);
}

// The row equals the object's colour number because updateList() adds the entries in index order;
// -1 when no row is current.
int Palette::currentColourNumber() const
{
    return colourList->currentRow();
}

// Emptying the list would move its current row through other entries, and
// each move would reach the Editor as a colour the user never chose.
void Palette::updateList()
{
    Object* object = editor->object;
    // The selection survives a rebuild for the same object only; a different object starts with no
    // current row.
    const int row = shownObject == object ? colourList->currentRow() : -1;
    shownObject = object;
    const QSignalBlocker blocker(colourList);
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    while (colourList->count() > 0)
        delete colourList->takeItem(0);
    const int count = object ? object->getColourCount() : 0;
    for (int i = 0; i < count; ++i) {
        const ColourRef entry = object->getColour(i);
        auto* item = new QListWidgetItem(entry.name);
        item->setIcon(rowIcon(entry.colour));
        colourList->addItem(item);
    }
    // With row 4 current and only 4 entries left, nothing is selected; a row of -1 passes the test
    // and keeps the list without a current row.
    if (row < count)
        colourList->setCurrentRow(row);
    update();
}

void Palette::updateSwatch(QColor colour)
{
    colourSwatch->setIcon(swatchPixmap(colour));
}

// Signals are not blocked here, so a real change of row also reaches the Editor through
// colorListItemChanged().
void Palette::selectColorListRow(int row)
{
    colourList->setCurrentRow(row);
}

void Palette::setColour(QColor colour)
{
    setColour(colour.red(), colour.green(), colour.blue(), colour.alpha());
    updateSwatch(colour);
}

void Palette::setColour(int red, int green, int blue, int alpha)
{
    redSlider->setValue(red);
    greenSlider->setValue(green);
    blueSlider->setValue(blue);
    alphaSlider->setValue(alpha);
}

// The row goes to the Editor, which ignores -1 (an item leaving the list).
void Palette::colorListItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    QListWidgetItem* item = current ? current : previous;
    editor->selectVectorColourNumber(item ? colourList->row(item) : -1);
}

// Clicking another row changes the current item first, so colorListItemChanged() runs before this.
// Clicking the row that is already current brings only this call.
void Palette::clickColorListItem(QListWidgetItem* item)
{
    if (item)
        editor->selectAndApplyColour(colourList->row(item));
}

QColor Palette::sliderColour() const
{
    return QColor(redSlider->value(), greenSlider->value(), blueSlider->value(), alphaSlider->value());
}

// While the handle is dragged the colour goes only to the Editor; the list is not rebuilt.
// colourSliderValueChange() stores it in the entry on release.
void Palette::colorSliderMoved()
{
    editor->setFrontColour(currentColourNumber(), sliderColour());
}

void Palette::colourSliderValueChange()
{
    const int number = currentColourNumber();
    if (number >= 0)
        recolourEntry(number, sliderColour());
}

// The row stays current through the rebuild, so the Editor is told of the
// new colour directly (tools, canvas colour, the options swatch).
void Palette::recolourEntry(int number, const QColor& colour)
{
    Object* object = editor->object;
    if (!object || number < 0 || number >= object->getColourCount())
        return;
    // The object must hold the new colour before updateList() reads it back for the row's icon.
    object->setColour(number, colour);
    editor->setFrontColour(number, colour);
    updateList();
    editor->selectVectorColourNumber(number);
    setColour(colour);
    // Every vector frame may use the entry, not only the shown one.
    editor->getScribbleArea()->updateAllVectorLayers();
}

void Palette::colourSwatchClicked()
{
    if (currentColourNumber() < 0 || !editor->object)
        return;
    const QColor start = editor->object->getColour(currentColourNumber()).colour;
    const QColor chosen = QColorDialog::getColor(start, this, QString(), QColorDialog::ShowAlphaChannel);
    // The dialog ran its own event loop: read the row again.
    if (chosen.isValid())
        recolourEntry(currentColourNumber(), chosen);
}

void Palette::changeColourName(QListWidgetItem* item)
{
    Object* object = editor->object;
    // The row is taken before the dialog opens, because a rebuild of the list meanwhile would
    // delete the item.
    const int row = item ? colourList->row(item) : -1;
    if (!object || row < 0)
        return;
    bool accepted = false;
    const QString name = QInputDialog::getText(this, tr("Colour name"), tr("Colour name:"), QLineEdit::Normal,
                                               object->getColour(row).name, &accepted);
    // A cancelled or empty name keeps the old one. The object and the row are checked again
    // because either may have changed while the dialog was open.
    if (!accepted || name.isEmpty() || editor->object != object || row >= object->getColourCount())
        return;
    object->renameColour(row, name);
    updateList();
}

void Palette::clickAddColorButton()
{
    if (!editor->object)
        return;
    const int row = currentColourNumber();
    // The dialog starts from the current entry's colour, or from white when none is chosen.
    const QColor start = row >= 0 ? editor->object->getColour(row).colour : QColor(Qt::white);
    const QColor chosen = QColorDialog::getColor(start, this, QString(), QColorDialog::ShowAlphaChannel);
    if (!chosen.isValid() || !editor->object)
        return;
    editor->object->addColour(chosen);
    updateList();
    // The new entry is taken to be the last: with 8 entries before, it is number 8. updateList()
    // has kept the old row, so the Editor is given the number directly.
    editor->selectVectorColourNumber(editor->object->getColourCount() - 1);
}

// An entry still in use stays, silently, and keeps its row current. After a
// removal the row would name the next entry, which nobody chose: none is
// current then.
void Palette::clickRemoveColorButton()
{
    const int row = currentColourNumber();
    if (row < 0 || !editor->object)
        return;
    const bool removed = editor->removeColour(row);
    // Removing row 2 of 5 leaves 4 entries, and the rebuild makes row 2 current again, now the
    // former row 3. That is the selection cleared below, with signals blocked so that the Editor
    // gets no colour number from it.
    updateList();
    if (removed) {
        const QSignalBlocker blocker(colourList);
        colourList->setCurrentRow(-1);
    }
}
