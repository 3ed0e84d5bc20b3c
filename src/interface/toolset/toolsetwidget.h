#ifndef TOOLSETWIDGET_H
#define TOOLSETWIDGET_H

#include <QDockWidget>
#include <QIcon>
#include <QString>

#include "tooltype.h"

class Editor;
class QToolButton;

// The tool dock: one checkable button per tool and a Clear button. However
// a tool is chosen, it ends in one of the tool slots here, which makes the
// tool current on the canvas, pushes its properties through the Editor's
// setters (-1 for what it lacks) and checks its button alone.
class ToolSetWidget : public QDockWidget
{
    Q_OBJECT

public:
    ToolSetWidget(QString title, Editor* editor);

    QToolButton* newToolButton(const QIcon& icon, QString toolTip);
    void deselectAllTools();

signals:
    void clearButtonClicked();

public slots:
    void pencilOn();
    void eraserOn();
    void selectOn();
    void moveOn();
    void handOn();
    void smudgeOn();
    void penOn();
    void polylineOn();
    void bucketOn();
    void eyedropperOn();
    void brushOn();
    // Calls the slot of that kind; any other value does nothing.
    void setCurrentTool(ToolType type);

private:
    // Makes the tool current and returns its properties.
    Properties selectTool(ToolType type);
    // Pushes -1 for every property: the tool has none of them.
    void pushNoProperties();
    void pushSwitchesOff();
    void checkOnly(QToolButton* button);

    Editor* editor = nullptr;
    QToolButton* pencilButton = nullptr;
    QToolButton* selectButton = nullptr;
    QToolButton* moveButton = nullptr;
    QToolButton* handButton = nullptr;
    QToolButton* eraserButton = nullptr;
    QToolButton* penButton = nullptr;
    QToolButton* polylineButton = nullptr;
    QToolButton* bucketButton = nullptr;
    QToolButton* brushButton = nullptr;
    QToolButton* eyedropperButton = nullptr;
    QToolButton* smudgeButton = nullptr;
    QToolButton* clearButton = nullptr;
};

#endif
