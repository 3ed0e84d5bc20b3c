#ifndef DISPLAYOPTIONDOCKWIDGET_H
#define DISPLAYOPTIONDOCKWIDGET_H

#include <QDockWidget>

class Editor;
class QToolButton;

// Six toggles for how the canvas shows the drawing. The thin-lines, outlines
// and onion buttons follow the canvas's announcements; the flip buttons keep
// their own state.
class DisplayOptionDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit DisplayOptionDockWidget(QWidget* parent);

    void createUI();
    void makeConnectionToEditor(Editor* editor);

    QToolButton* thinLinesButton = nullptr;
    QToolButton* outlinesButton = nullptr;
    QToolButton* mirrorButton = nullptr;
    QToolButton* mirrorVButton = nullptr;
    QToolButton* onionPrevButton = nullptr;
    QToolButton* onionNextButton = nullptr;

public slots:
    void changeOutlinesButton(bool checked);
    void changeThinLinesButton(bool checked);
    void onionPrevChanged(bool checked);
    void onionNextChanged(bool checked);
};

#endif
