#include "palette.h"

#include <QFont>
#include <QGridLayout>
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

namespace {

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
    painter.drawRect(QRect(0, -1, 31, 31));
    painter.end();
    return QIcon(pixmap);
}

}

Palette::Palette(Editor* editor) : QDockWidget(editor, Qt::Tool), editor(editor)
{
    auto* content = new QWidget();

    QFont labelFont(QStringLiteral("Helvetica"), 10);
    auto* sliderLayout = new QGridLayout();
    sliderLayout->setContentsMargins(10, 10, 10, 10);
    sliderLayout->setSpacing(2);
    const QString names[] = {tr("Red"), tr("Green"), tr("Blue"), tr("Alpha")};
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

    connect(colourList, &QListWidget::currentItemChanged, this, &Palette::colorListItemChanged);
}

int Palette::currentColourNumber() const
{
    return colourList->currentRow();
}

void Palette::updateList()
{
    while (colourList->count() > 0)
        delete colourList->takeItem(0);
    const Object* object = editor->object;
    const int count = object ? object->getColourCount() : 0;
    for (int i = 0; i < count; ++i) {
        const ColourRef entry = object->getColour(i);
        auto* item = new QListWidgetItem(entry.name);
        item->setIcon(rowIcon(entry.colour));
        colourList->addItem(item);
    }
    update();
}

void Palette::updateSwatch(QColor colour)
{
    colourSwatch->setIcon(swatchPixmap(colour));
}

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
