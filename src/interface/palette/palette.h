#ifndef PALETTE_H
#define PALETTE_H

#include <QColor>
#include <QDockWidget>
#include <QPointer>

class Editor;
class Object;
class QListWidget;
class QListWidgetItem;
class QSlider;
class QToolButton;

// The colour palette dock: one row per palette entry of the current document
// (row i is entry i, the current row the current colour number), sliders and
// a swatch showing a colour. It reads the palette through the Editor's
// document on every use and reaches the canvas only through the Editor.
class Palette : public QDockWidget
{
    Q_OBJECT

public:
    explicit Palette(Editor* editor);

    // The list's current row; -1 when none.
    int currentColourNumber() const;

public slots:
    // Rebuilds the rows from the document's palette without reporting any
    // change of the current row. The current row stays when the rows are
    // the same document's; a new document's rows start with none current.
    void updateList();
    void updateSwatch(QColor colour);
    void selectColorListRow(int row);
    // Shows the colour in the sliders and the swatch; tells the Editor nothing.
    void setColour(QColor colour);
    void setColour(int red, int green, int blue, int alpha);

private slots:
    void colourSwatchClicked();
    void colorListItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void clickColorListItem(QListWidgetItem* item);
    // A handle dragged: the colour goes to the Editor, the entry stays.
    void colorSliderMoved();
    // A handle released: the current entry takes the sliders' colour.
    void colourSliderValueChange();
    void changeColourName(QListWidgetItem* item);
    void clickAddColorButton();
    void clickRemoveColorButton();

private:
    QColor sliderColour() const;
    // Entry `number` of the document becomes `colour`, everywhere it shows.
    void recolourEntry(int number, const QColor& colour);

    Editor* editor = nullptr;
    // The document whose palette the rows show.
    QPointer<Object> shownObject;
    QListWidget* colourList = nullptr;
    QToolButton* addButton = nullptr;
    QToolButton* removeButton = nullptr;
    QSlider* redSlider = nullptr;
    QSlider* greenSlider = nullptr;
    QSlider* blueSlider = nullptr;
    QSlider* alphaSlider = nullptr;
    QToolButton* colourSwatch = nullptr;
};

#endif
