/*
 * Builds real main windows and checks that the docks, the Editor, the canvas and the stored
 * settings stay in agreement. Each test constructs its own window, and since the window reads the
 * settings while it is being built, tests that need stored values write them first. From then on a
 * test acts on one side, by emitting a signal, clicking a button or calling the Editor, and reads
 * the result on another side. The tests work directly on members of the window, the Editor and the
 * docks, so those members are part of what must stay in step with this code.
 */
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QUrl>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include "backupelement.h"
#include "basetool.h"
#include "dialoganswers.h"
#include "displayoptiondockwidget.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerimage.h"
#include "mainwindow2.h"
#include "object.h"
#include "palette.h"
#include "scribblearea.h"
#include "spinslider.h"
#include "timeline.h"
#include "tooloptiondockwidget.h"
#include "toolsetwidget.h"

// Receives the URLs the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Kept in order of arrival; helpAndAbout() compares the whole list, so a second request to
    // open something would fail the test.
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this slot by the name given to setUrlHandler(), so a rename here must
    // be repeated in that string.
    void open(const QUrl& url) { urls << url; }
};

// The main window as the Editor's host: docks, their wiring with the Editor,
// and the stored layout.
class TestMainWindow2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        // QSignalSpy and queued connections carry arguments as QVariant, which needs the type to
        // be known to the meta-object system at run time.
        qRegisterMetaType<ToolType>();
    }

    // Qt Test runs this before every test function and every data row, so values stored by one
    // window do not shape the next one.
    void init() { guitest::resetSettings(); }

    void construction()
    {
        MainWindow2 window;
        Editor* editor = window.editor;
        // These comparisons are between pointers: window and Editor must hold the very same
        // document, canvas, tool set and timeline, because a change made through one is read
        // through the other.
        QCOMPARE(window.centralWidget(), editor);
        QCOMPARE(editor->object, window.object);
        QCOMPARE(window.scribbleArea, editor->getScribbleArea());
        QCOMPARE(window.toolSet, editor->toolSet);
        QCOMPARE(editor->getTimeLine(), window.timeLine);
        QCOMPARE(window.dockWidgetArea(window.palette), Qt::RightDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(window.displayOptionWidget), Qt::RightDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(window.toolSet), Qt::LeftDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(window.toolOptionWidget), Qt::LeftDockWidgetArea);
        QCOMPARE(window.dockWidgetArea(window.timeLine), Qt::BottomDockWidgetArea);
        // The search is recursive and the comparison of the features is exact, so a dock that
        // gained a close button would fail here too.
        for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
            QCOMPARE(dock->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
            QVERIFY(!dock->isFloating());
        }
        QCOMPARE(window.timeLine->numberOfLayers, 3);
        QCOMPARE(window.timeLine->windowTitle(), QStringLiteral("Timeline"));
        QCOMPARE(window.palette->windowTitle(), QStringLiteral("Colors"));
        QCOMPARE(window.toolOptionWidget->windowTitle(), QStringLiteral("Options"));
        QCOMPARE(window.displayOptionWidget->windowTitle(), QStringLiteral("Display Options"));
        QCOMPARE(editor->currentFrame, 1);
        QCOMPARE(editor->maxFrame, 0);

        // The palette lists the document's colours, the first one current.
        auto* list = window.palette->findChild<QListWidget*>();
        // Row number and colour number are the same thing: row 1 shows colour 1.
        // toolChangesReachTheDocks() relies on this when it picks row 3 and expects colour 3.
        QCOMPARE(list->count(), editor->object->getColourCount());
        QCOMPARE(list->item(1)->text(), editor->object->getColour(1).name);
        QCOMPARE(window.palette->currentColourNumber(), 0);
    }

    void firstWindowGeometry()
    {
        MainWindow2 window;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window.pos(), QPoint(80, 80));
        // The margin of 80 is taken off on both sides, hence 160: on a 1280 x 1024 screen the
        // window measures 1120 x 864.
        QCOMPARE(window.size(), screen.size() - QSize(160, 160));
        QCOMPARE(window.windowOpacity(), 1.0);
        // The stored number is the transparency in percent, not the opacity, so a fully opaque
        // window goes with 0. A key that is absent also reads as 0 here.
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(QStringLiteral("windowOpacity")).toInt(), 0);

        // Stored 30 means 1 - 30 / 100 = 0.7. The value is written before the second window exists
        // because the constructor is what applies it.
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue(QStringLiteral("windowOpacity"), 30);
        MainWindow2 second;
        // Qt keeps the opacity in steps of 1/255.
        QVERIFY(std::abs(second.windowOpacity() - 0.7) < 1.0 / 255);
    }

    void storedDockGeometry()
    {
        {
            // The scope ends this QSettings before the window is built, so the seeded values are
            // complete when the window reads them.
            QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
            settings.setValue(QStringLiteral("colourPaletteFloating"), true);
            settings.setValue(QStringLiteral("colourPalettePosition"), QPoint(300, 200));
            settings.setValue(QStringLiteral("colourPaletteSize"), QSize(150, 320));
        }
        MainWindow2 window;
        QVERIFY(window.palette->isFloating());
        QCOMPARE(window.palette->pos(), QPoint(300, 200));
        QCOMPARE(window.palette->size(), QSize(150, 320));
        QVERIFY(!window.toolSet->isFloating());

        // Without flags the docks are only shown.
        window.palette->hide();
        // A position other than the stored (300, 200) is needed here: if the call below applied
        // the stored geometry after all, the palette would jump back and the comparison would show
        // it.
        window.palette->move(10, 10);
        window.editor->restorePalettesSettings(false, false, false);
        QVERIFY(!window.palette->isHidden());
        QCOMPARE(window.palette->pos(), QPoint(10, 10));

        // Writing takes the geometry the docks have now, so the seeded (300, 200) is replaced by
        // (10, 10).
        window.writeSettings();
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(QStringLiteral("colourPalettePosition")).toPoint(),
                 QPoint(10, 10));
        // This key was not seeded, so its presence shows that writeSettings() also covers a dock
        // the test never touched.
        QVERIFY(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).contains(QStringLiteral("displayPaletteSize")));
    }

    void timelineSignalsReachTheEditor()
    {
        MainWindow2 window;
        Editor* editor = window.editor;
        TimeLine* timeLine = window.timeLine;
        // Emitting the signal takes the place of a click, so the wiring between timeline and
        // Editor is tested without depending on the buttons.
        emit timeLine->addKeyClick();
        // The cast is unchecked and holds only while layer 0 of a new document is an image layer.
        QCOMPARE(static_cast<LayerImage*>(editor->object->getLayer(0))->framePositions, (QList<int>{1, 2}));
        QCOMPARE(editor->currentFrame, 2);
        // The added key became the current frame, so it is the key at 2 that goes and the one at 1
        // that stays.
        emit timeLine->removeKeyClick();
        QCOMPARE(static_cast<LayerImage*>(editor->object->getLayer(0))->framePositions, QList<int>{1});
        emit timeLine->newVectorLayer();
        QCOMPARE(editor->object->getLayerCount(), 4);
        QCOMPARE(timeLine->numberOfLayers, 4);
        // A rate of 0 is raised to 1, the lowest the Editor takes from the timeline.
        emit timeLine->fpsClick(0);
        QCOMPARE(editor->fps, 1);

        // A spy records only what is emitted after its construction, so both must exist before the
        // first loop signal.
        QSignalSpy loopChecked(editor, &Editor::loopToggled);
        QSignalSpy loopButton(timeLine, &TimeLine::toggleLoop);
        emit timeLine->loopClick(true);
        emit editor->toggleLoop(false);
        QCOMPARE(loopChecked.size(), 1);
        QCOMPARE(loopChecked.at(0).at(0).toBool(), true);
        // The Animation menu's Loop entry takes the button's state and hands
        // it back to the button, which then gets the Editor's own signal.
        QCOMPARE(loopButton.size(), 2);
        QCOMPARE(loopButton.at(0).at(0).toBool(), true);
        QCOMPARE(loopButton.at(1).at(0).toBool(), false);
        // With this policy neither a click nor the Tab key moves the keyboard focus to the
        // timeline.
        QCOMPARE(timeLine->focusPolicy(), Qt::NoFocus);
    }

    void lengthFollowsTheLastKey()
    {
        MainWindow2 window;
        QCOMPARE(window.timeLine->getFrameLength(), 240);
        // The key is put straight into the layer, past the Editor, so updateMaxFrame() has to be
        // called for the timeline to learn of it. Frame 300 lies beyond the initial 240 and makes
        // the length grow.
        static_cast<LayerImage*>(window.object->getLayer(1))->addImageAtFrame(300);
        window.editor->updateMaxFrame();
        QCOMPARE(window.timeLine->hScrollBar->maximum(), 300);
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(QStringLiteral("length")).toInt(), 300);
        // The length may be set below the last key: 250 is accepted although a key sits at 300.
        window.timeLine->forceUpdateLength(QStringLiteral("250"));
        QCOMPARE(window.timeLine->hScrollBar->maximum(), 250);
        // Neither 200 nor a text that is not a number is taken over; after both calls the length
        // is still 250.
        window.timeLine->forceUpdateLength(QStringLiteral("200"));
        window.timeLine->forceUpdateLength(QStringLiteral("many"));
        QCOMPARE(window.timeLine->hScrollBar->maximum(), 250);
    }

    void toolChangesReachTheDocks()
    {
        MainWindow2 window;
        Editor* editor = window.editor;
        editor->setTool(ERASER);
        QVERIFY(window.toolSet->findChildren<QToolButton*>().size() == 12);
        int checked = 0;
        for (QToolButton* button : window.toolSet->findChildren<QToolButton*>()) {
            if (button->isChecked()) {
                // The count catches two buttons checked at once or none at all, which comparing
                // the text of a checked button would miss.
                ++checked;
                QCOMPARE(button->whatsThis(), QStringLiteral("Eraser Tool (E)"));
            }
        }
        QCOMPARE(checked, 1);

        ToolOptionDockWidget* options = window.toolOptionWidget;
        QVERIFY(options->sizeSlider->isEnabled());
        QCOMPARE(options->sizeSlider->getValue(), 24.0);
        QVERIFY(!options->featherSlider->isEnabled());
        QVERIFY(options->pressureBox->isEnabled());
        QVERIFY(options->pressureBox->isChecked());
        QVERIFY(!options->invisibleBox->isEnabled());
        QVERIFY(!options->preserveAlphaBox->isEnabled());
        QVERIFY(!options->followContourBox->isEnabled());

        // The selection tool uses none of these options, so each control must be disabled,
        // including those the eraser had just enabled.
        editor->setTool(SELECT);
        for (QWidget* control : QList<QWidget*>{options->sizeSlider, options->featherSlider, options->pressureBox,
                                               options->invisibleBox, options->preserveAlphaBox,
                                               options->followContourBox})
            QVERIFY(!control->isEnabled());

        editor->setTool(BRUSH);
        // This is the feather of a brush under fresh settings. Resetting the tools gives 200
        // instead, as resetTools() expects, so the two numbers must not be merged.
        QCOMPARE(options->featherSlider->getValue(), 70.0);
        QVERIFY(options->featherSlider->isEnabled());

        // A palette colour reaches the canvas, the palette and the swatch.
        editor->selectVectorColourNumber(1);
        QCOMPARE(window.palette->currentColourNumber(), 1);
        QCOMPARE(editor->currentColour, editor->object->getColour(1).colour);
        // Pixel (15, 15) is the middle of the 30 x 30 picture, away from anything drawn along its
        // edge.
        QCOMPARE(options->colourSwatch->icon().pixmap(30, 30).toImage().pixelColor(15, 15),
                 editor->object->getColour(1).colour);
        // Choosing a row in the list does the same.
        window.palette->findChild<QListWidget*>()->setCurrentRow(3);
        QCOMPARE(editor->currentColour, editor->object->getColour(3).colour);
        QCOMPARE(editor->getScribbleArea()->getTool(BRUSH)->properties.colourNumber, 3);

        // The palette only shows a colour handed to it.
        window.palette->setColour(QColor(10, 20, 30, 100));
        // The fourth slider shows the alpha value, 100 in the colour above. The index depends on
        // the order in which the palette creates its sliders.
        QCOMPARE(window.palette->findChildren<QSlider*>().at(3)->value(), 100);
        QCOMPARE(editor->currentColour, editor->object->getColour(3).colour);
    }

    void clearButtonClearsTheKey()
    {
        MainWindow2 window;
        QToolButton* clear = nullptr;
        for (QToolButton* button : window.toolSet->findChildren<QToolButton*>()) {
            // The button has no member of its own here, so it is recognised by its help text,
            // which therefore must not be changed on one side only.
            if (button->whatsThis() == QLatin1String("Clear Tool"))
                clear = button;
        }
        clear->click();
        QCOMPARE(window.editor->backupList.last()->undoText, QStringLiteral("ClearImg"));
    }

    void displayDockFollowsTheCanvas()
    {
        MainWindow2 window;
        DisplayOptionDockWidget* display = window.displayOptionWidget;
        ScribbleArea* canvas = window.scribbleArea;
        QVERIFY(display->onionPrevButton->isChecked());
        // First the button drives the canvas and must end up checked itself; then toggleOutlines()
        // is called on the canvas and the button has to follow.
        display->thinLinesButton->click();
        QVERIFY(canvas->showThinLines());
        QVERIFY(display->thinLinesButton->isChecked());
        canvas->toggleOutlines();
        QVERIFY(display->outlinesButton->isChecked());
        emit window.editor->toggleOnionPrev(false);
        QVERIFY(!display->onionPrevButton->isChecked());
        display->onionNextButton->click();
        QVERIFY(canvas->isOnionNextEnabled());

        display->mirrorButton->click();
        QVERIFY(window.object->mirror);
        QVERIFY(display->mirrorButton->isChecked());
        // This matrix maps (x, y) to (-x, y), so the point (5, 7) is shown at (-5, 7).
        QCOMPARE(canvas->getMyView(), QTransform(-1, 0, 0, 1, 0, 0));
        // A flip made elsewhere leaves the flip button as it is.
        window.editor->toggleMirrorV();
        QVERIFY(!display->mirrorVButton->isChecked());
    }

    void storedOpacityHeldInRange_data()
    {
        // A QVariant can be invalid, which lets the first row mean that no key exists, as distinct
        // from a stored 0.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("kept");
        // The expected opacity is 1 - kept / 100. A stored 250 is held at 70 and gives 0.3; -40 is
        // raised to 0 and gives 1.0.
        QTest::newRow("nothing stored") << QVariant() << 1.0 << 0;
        QTest::newRow("30") << QVariant(30) << 0.7 << 30;
        QTest::newRow("100: an invisible window") << QVariant(100) << 0.3 << 70;
        QTest::newRow("more than 100") << QVariant(250) << 0.3 << 70;
        QTest::newRow("negative") << QVariant(-40) << 1.0 << 0;
    }

    // The opacity stays within the preferences slider's 30 to 100 percent.
    void storedOpacityHeldInRange()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, opacity);
        QFETCH(int, kept);
        if (stored.isValid())
            QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue(QStringLiteral("windowOpacity"), stored);
        MainWindow2 window;
        QVERIFY(std::abs(window.windowOpacity() - opacity) < 1.0 / 255);
        // The corrected number is also written back, so the settings and the window agree: after
        // 250 the store holds 70.
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(QStringLiteral("windowOpacity")).toInt(), kept);
        // Unlike the stored number, this argument is the opacity itself in percent: 10 is below
        // the limit and is raised to 30, giving 0.3.
        window.setOpacity(10);
        QVERIFY(std::abs(window.windowOpacity() - 0.3) < 1.0 / 255);
    }

    // Reset Windows docks every floating dock and stores nothing.
    void resetWindows()
    {
        {
            QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
            for (const char* dock : {"colourPalette", "drawPalette", "timelinePalette"})
                settings.setValue(QLatin1String(dock) + QStringLiteral("Floating"), true);
        }
        MainWindow2 window;
        QVERIFY(window.palette->isFloating());
        QVERIFY(window.toolSet->isFloating());
        QVERIFY(window.timeLine->isFloating());
        // The slot is called by name through the meta-object system, and the direct connection
        // makes it finish before the docks are inspected.
        QMetaObject::invokeMethod(&window, "dockAllPalettes", Qt::DirectConnection);
        for (QDockWidget* dock : window.findChildren<QDockWidget*>())
            QVERIFY2(!dock->isFloating(), qPrintable(dock->windowTitle()));
        // The seeded flag is still true, so a window built later would float the palette again.
        QVERIFY(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(QStringLiteral("colourPaletteFloating")).toBool());
        QVERIFY(!QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).contains(QStringLiteral("editorPosition")));
    }

    // Reset to default gives the tools their widths back, shows the current
    // tool's and stores the window geometry on the way.
    void resetTools()
    {
        MainWindow2 window;
        window.editor->setTool(BRUSH);
        window.editor->setWidth(40);
        // The pencil is not the current tool, so the reset is seen to reach tools other than the
        // brush that is selected.
        window.scribbleArea->getTool(PENCIL)->properties.width = 9;
        window.resetToolsSettings();
        QCOMPARE(window.scribbleArea->getTool(PENCIL)->properties.width, 1.0);
        QCOMPARE(window.scribbleArea->getTool(BRUSH)->properties.width, 15.0);
        QCOMPARE(window.scribbleArea->getTool(BRUSH)->properties.feather, 200.0);
        QCOMPARE(window.toolOptionWidget->sizeSlider->getValue(), 15.0);
        QCOMPARE(window.scribbleArea->currentTool()->type(), BRUSH);
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        QCOMPARE(settings.value(QStringLiteral("editorSize")).toSize(), window.size());
        QVERIFY(settings.contains(QStringLiteral("drawPalettePosition")));
    }

    void helpAndAbout()
    {
        MainWindow2 window;
        UrlCatcher catcher;
        // While the handler is set, file URLs go to the catcher and no viewer is started. Qt keeps
        // only a pointer to it, so it is unset before the catcher goes out of scope.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QMetaObject::invokeMethod(&window, "helpBox", Qt::DirectConnection);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The manual is looked up under the current working directory, not beside the executable.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(QDir::currentPath() + "/Help/User Manual.pdf")});

        DialogAnswers answers;
        // The reply is prepared first because the message box holds up the call until someone
        // answers it.
        answers.button(QMessageBox::Ok);
        QMetaObject::invokeMethod(&window, "aboutTarvik", Qt::DirectConnection);
        QCOMPARE(answers.messages.size(), 1);
        // Messages are recorded as title and text joined by " | ", so this start covers both.
        QVERIFY(answers.messages.first().startsWith("Tarvikon Animation 0.5.4 beta | <table"));
        QVERIFY(answers.messages.first().contains("<img src=':icons/logo.png' width='318' height='123'"));
        QVERIFY(answers.messages.first().contains("Version: <b>0.5.4</b> (26 July 2013)"));
        // The text above only names the logo; loading it here proves that the resource is really
        // built in.
        QVERIFY(!QImage(QStringLiteral(":icons/logo.png")).isNull());
    }

    // The docks read the Editor's document while they go; they go first.
    void closingAWindowInUse()
    {
        // Created on the heap so that the destruction happens inside the test. There is no check
        // after the delete: a crash during it is what would fail the test.
        auto* window = new MainWindow2();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->editor->selectVectorColourNumber(5);
        window->editor->newBitmapLayer();
        delete window;
    }
};

// The macro supplies main(). The .moc include after it is needed because classes with Q_OBJECT are
// defined in a .cpp file.
TARVIK_GUI_TEST_MAIN(TestMainWindow2)
#include "tst_mainwindow2.moc"
