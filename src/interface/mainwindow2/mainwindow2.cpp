#include "mainwindow2.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include "displayoptiondockwidget.h"
#include "editor.h"
#include "object.h"
#include "palette.h"
#include "scribblearea.h"
#include "tarviksettings.h"
#include "timeline.h"
#include "tooloptiondockwidget.h"
#include "toolsetwidget.h"

MainWindow2::MainWindow2(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags())
{
    object = new Object();
    object->defaultInitialisation();

    editor = new Editor(this);
    scribbleArea = editor->getScribbleArea();

    timeLine = new TimeLine(this, editor);
    makeTimeLineConnections();
    arrangePalettes();

    editor->setObject(object);
    editor->resetUI();

    readSettings();

    connect(editor->toolSet, &ToolSetWidget::clearButtonClicked, editor, &Editor::clearCurrentFrame);
    connect(editor, &Editor::changeTool, editor->toolSet, &ToolSetWidget::setCurrentTool);
}

// The docks hold the Editor and read its document: they go before it.
MainWindow2::~MainWindow2()
{
    delete timeLine;
    delete palette;
    delete toolOptionWidget;
    delete displayOptionWidget;
    timeLine = nullptr;
    palette = nullptr;
    toolOptionWidget = nullptr;
    displayOptionWidget = nullptr;
    delete editor;
}

void MainWindow2::makeTimeLineConnections()
{
    connect(timeLine, &TimeLine::endplayClick, editor, &Editor::endPlay);
    connect(timeLine, &TimeLine::startplayClick, editor, &Editor::startPlay);
    connect(timeLine, &TimeLine::duplicateKeyClick, editor, &Editor::duplicateKey);
    connect(timeLine, &TimeLine::addKeyClick, editor, qOverload<>(&Editor::addKey));
    connect(timeLine, &TimeLine::removeKeyClick, editor, &Editor::removeKey);
    connect(timeLine, &TimeLine::newBitmapLayer, editor, &Editor::newBitmapLayer);
    connect(timeLine, &TimeLine::newVectorLayer, editor, &Editor::newVectorLayer);
    connect(timeLine, &TimeLine::newSoundLayer, editor, &Editor::newSoundLayer);
    connect(timeLine, &TimeLine::newCameraLayer, editor, &Editor::newCameraLayer);
    connect(timeLine, &TimeLine::deleteCurrentLayer, editor, &Editor::deleteCurrentLayer);
    connect(timeLine, &TimeLine::playClick, editor, &Editor::play);
    connect(timeLine, &TimeLine::loopClick, editor, &Editor::setLoop);
    connect(timeLine, &TimeLine::soundClick, editor, &Editor::setSound);
    connect(timeLine, &TimeLine::fpsClick, editor, &Editor::changeFps);
    connect(timeLine, &TimeLine::modification, editor, qOverload<>(&Editor::modification));
    connect(editor, &Editor::toggleLoop, timeLine, &TimeLine::toggleLoop);
    connect(timeLine, &TimeLine::loopClick, editor, &Editor::loopToggled);
    timeLine->setFocusPolicy(Qt::NoFocus);
}

void MainWindow2::arrangePalettes()
{
    setCentralWidget(editor);

    palette = new Palette(editor);
    palette->setFocusPolicy(Qt::NoFocus);

    displayOptionWidget = new DisplayOptionDockWidget(this);
    displayOptionWidget->makeConnectionToEditor(editor);
    toolOptionWidget = new ToolOptionDockWidget(this);
    toolOptionWidget->makeConnectionToEditor(editor);

    toolSet = editor->toolSet;

    addDockWidget(Qt::RightDockWidgetArea, palette);
    addDockWidget(Qt::RightDockWidgetArea, displayOptionWidget);
    addDockWidget(Qt::LeftDockWidgetArea, toolSet);
    addDockWidget(Qt::LeftDockWidgetArea, toolOptionWidget);
    addDockWidget(Qt::BottomDockWidgetArea, timeLine);

    for (QDockWidget* dock : {static_cast<QDockWidget*>(palette), static_cast<QDockWidget*>(displayOptionWidget),
                              static_cast<QDockWidget*>(toolSet), static_cast<QDockWidget*>(toolOptionWidget),
                              static_cast<QDockWidget*>(timeLine)})
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
}

void MainWindow2::readSettings()
{
    QSettings* settings = tarvikSettings();
    const QRect screen = QGuiApplication::primaryScreen()->geometry().adjusted(80, 80, -80, -80);
    move(settings->value(QStringLiteral("editorPosition"), screen.topLeft()).toPoint());
    resize(settings->value(QStringLiteral("editorSize"), screen.size()).toSize());
    editor->restorePalettesSettings(true, true, true);
    setOpacity(100 - settings->value(QStringLiteral("windowOpacity")).toInt());
}

void MainWindow2::writeSettings()
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("editorPosition"), pos());
    settings.setValue(QStringLiteral("editorSize"), size());
    const struct {
        QDockWidget* dock;
        const char* name;
    } docks[] = {{palette, "colourPalette"},
                 {editor->getTimeLine(), "timelinePalette"},
                 {toolSet, "drawPalette"},
                 {toolOptionWidget, "optionPalette"},
                 {displayOptionWidget, "displayPalette"}};
    for (const auto& entry : docks) {
        if (!entry.dock)
            continue;
        const QString name = QLatin1String(entry.name);
        settings.setValue(name + QStringLiteral("Position"), entry.dock->pos());
        settings.setValue(name + QStringLiteral("Size"), entry.dock->size());
        settings.setValue(name + QStringLiteral("Floating"), entry.dock->isFloating());
    }
}

void MainWindow2::setOpacity(int value)
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("windowOpacity"), 100 - value);
    setWindowOpacity(value / 100.0);
}
