#ifndef TOOLOPTIONDOCKWIDGET_H
#define TOOLOPTIONDOCKWIDGET_H

#include <QColor>
#include <QDockWidget>

class Editor;
class QCheckBox;
class QToolButton;
class SpinSlider;

// The options of the current tool: a colour swatch, the Size and Feather
// sliders and four switches. A negative value from the Editor disables a
// control (the current tool has no such option); any other value enables it
// and shows the value.
class ToolOptionDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit ToolOptionDockWidget(QWidget* parent);

    void createUI();
    // The Editor's announcements reach the controls. The controls' own
    // edits reach the Editor's apply slots once those exist.
    void makeConnectionToEditor(Editor* editor);

    SpinSlider* sizeSlider = nullptr;
    SpinSlider* featherSlider = nullptr;
    QCheckBox* pressureBox = nullptr;
    QCheckBox* invisibleBox = nullptr;
    QCheckBox* preserveAlphaBox = nullptr;
    QCheckBox* followContourBox = nullptr;
    QToolButton* colourSwatch = nullptr;

public slots:
    void setPenWidth(qreal width);
    void setPenFeather(qreal feather);
    void setPenInvisibility(int invisibility);
    void setPressure(int pressure);
    void setPreserveAlpha(int preserveAlpha);
    void setFollowContour(int followContour);
    void setColour(QColor colour);

private slots:
    // The swatch only shows the colour: colours are chosen in the palette dock.
    void clickColorChooseButton();
};

#endif
