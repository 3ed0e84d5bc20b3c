#ifndef PALETTE_H
#define PALETTE_H

#include <QColor>
#include <QDockWidget>

class Editor;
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
    // Rebuilds the rows from the document's palette; no row is current after.
    void updateList();
    void updateSwatch(QColor colour);
    void selectColorListRow(int row);
    // Shows the colour in the sliders and the swatch; tells the Editor nothing.
    void setColour(QColor colour);
    void setColour(int red, int green, int blue, int alpha);

private slots:
    void colorListItemChanged(QListWidgetItem* current, QListWidgetItem* previous);

private:
    Editor* editor = nullptr;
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
