#ifndef MAINWINDOW2_H
#define MAINWINDOW2_H

#include <QMainWindow>

class DisplayOptionDockWidget;
class Editor;
class Object;
class Palette;
class ScribbleArea;
class TimeLine;
class ToolOptionDockWidget;
class ToolSetWidget;

// The program's one window: it builds the document, the Editor (its central
// widget, which builds the canvas and the tool dock) and the docks around it.
// The Editor reads the four public dock pointers, which exist from the end
// of construction on.
class MainWindow2 : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow2(QWidget* parent = nullptr);
    ~MainWindow2() override;

    void makeTimeLineConnections();
    void arrangePalettes();
    void readSettings();
    void writeSettings();

    Object* object = nullptr;
    Editor* editor = nullptr;
    ScribbleArea* scribbleArea = nullptr;
    Palette* palette = nullptr;
    DisplayOptionDockWidget* displayOptionWidget = nullptr;
    ToolOptionDockWidget* toolOptionWidget = nullptr;
    TimeLine* timeLine = nullptr;
    ToolSetWidget* toolSet = nullptr;

public slots:
    // The window's opacity in percent; the transparency is what is stored.
    void setOpacity(int value);
};

#endif
