/*
 * Drives the timeline dock and its controls from outside, first on a bare Editor and then inside a
 * main window. Clicks, hand-built mouse events and emitted relay signals go in; signal spies,
 * widget values, stored settings and grabbed pixels show what came out. Every test builds its own
 * dock, controls or window, so the application's settings are the state that could pass between
 * them, and init() deals with these before each test. Tests that preset a setting do so before
 * building the widget, and tests that read the screen first wait for the window to be exposed and
 * painted.
 */
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QtTest>

#include "editor.h"
#include "guitestutil.h"
#include "layerimage.h"
#include "mainwindow2.h"
#include "object.h"
#include "timecontrols.h"
#include "timeline.h"
#include "timelinecells.h"

// The timeline dock and its playback controls: construction, the buttons'
// signals, the relays into the panels, the scroll ranges, and the dock in a
// main window, where its edits reach the Editor and the marker is repainted
// from the panel's picture.
class TestTimeLine : public QObject
{
    Q_OBJECT

    struct Host
    {
        // The members are built before this body runs, so the dock is created on an Editor that
        // has not yet been given this document. The dock is not told the layer count here; a test
        // that needs it calls updateLayerNumber() itself.
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
        }
        // Declared before the dock, which takes its address: the Editor is built first and
        // destroyed last.
        Editor editor{nullptr};
        TimeLine timeLine{nullptr, &editor};
    };

    // Searches all descendants for an exact tooltip and returns null when none matches.
    // buttonSignals() uses the result unchecked, so a changed tooltip must be changed there too.
    static QToolButton* buttonWithTip(QWidget* parent, const QString& tip)
    {
        for (QToolButton* button : parent->findChildren<QToolButton*>()) {
            if (button->toolTip() == tip)
                return button;
        }
        return nullptr;
    }

    static void mouse(QWidget* widget, QEvent::Type type, QPoint pos)
    {
        // Qt's convention for mouse events: a move is caused by no button, though the left one is
        // held during the drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // The held buttons describe the state after the event, so the release of the only pressed
        // button leaves none.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, button, held, Qt::NoModifier);
        // Delivered directly and synchronously: the handler has run when this returns, the event
        // can live on the stack, and the widget need not be shown.
        QCoreApplication::sendEvent(widget, &event);
    }

    // What the panel shows on screen (the window's backing store), against a
    // fresh drawing of it.
    static QImage onScreen(QWidget* panel)
    {
        // grabWindow() takes coordinates of the whole window, so the panel's origin is mapped
        // there first. The fixed RGB32 format matters because images of different formats never
        // compare equal.
        QWidget* window = panel->window();
        const QPoint at = panel->mapTo(window, QPoint(0, 0));
        return window->screen()->grabWindow(window->winId(), at.x(), at.y(), panel->width(), panel->height()).toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    // Runs before each test function and each data row, so that a frame size or rate stored by one
    // does not decide what the next one's constructors read.
    void init() { guitest::resetSettings(); }

    void construction()
    {
        Host host;
        TimeLine& timeLine = host.timeLine;
        QCOMPARE(timeLine.windowTitle(), QStringLiteral("Timeline"));
        QVERIFY(timeLine.isFloating());
        QVERIFY(!timeLine.scrubbing);
        // The document has layers, but updateLayerNumber() has not been called yet, so the dock
        // still counts none.
        QCOMPARE(timeLine.numberOfLayers, 0);
        QCOMPARE(timeLine.vScrollBar->minimum(), 0);
        QCOMPARE(timeLine.vScrollBar->maximum(), 1);
        QCOMPARE(timeLine.vScrollBar->pageStep(), 1);
        QCOMPARE(timeLine.hScrollBar->maximum(), 240);
        QCOMPARE(timeLine.layerPanel->parentWidget()->minimumWidth(), 120);
        QCOMPARE(timeLine.findChild<QSplitter*>()->count(), 2);

        // The button bars: labels and buttons with their tooltips.
        QStringList labels;
        for (QLabel* label : timeLine.findChildren<QLabel*>())
            labels << label->text();
        QVERIFY(labels.contains(QStringLiteral("Layers:")));
        QVERIFY(labels.contains(QStringLiteral("Keys:")));
        QVERIFY(labels.contains(QStringLiteral("Fps: ")));
        for (const char* tip : {"Add Layer", "Remove Layer", "Add Frame", "Remove Frame", "Duplicate Frame"}) {
            QToolButton* button = buttonWithTip(&timeLine, QLatin1String(tip));
            // Leaves the test when the button is missing, before the next lines would use a null
            // pointer, and prints the tooltip that failed.
            QVERIFY2(button, tip);
            QCOMPARE(button->size(), QSize(24, 24));
            QVERIFY(!button->icon().isNull());
        }
        QToolButton* add = buttonWithTip(&timeLine, QStringLiteral("Add Layer"));
        QCOMPARE(add->popupMode(), QToolButton::InstantPopup);
        QStringList items;
        for (QAction* action : add->menu()->actions()) {
            items << action->text();
            QVERIFY(!action->icon().isNull());
        }
        QCOMPARE(add->menu()->title(), QStringLiteral("&Layer"));
        QCOMPARE(items, QStringList({QStringLiteral("New Bitmap Layer"), QStringLiteral("New Vector Layer"),
                                     QStringLiteral("New Sound Layer"), QStringLiteral("New Camera Layer")}));
    }

    // Each button, menu item and playback control leaves as the dock's signal.
    void buttonSignals()
    {
        Host host;
        TimeLine& timeLine = host.timeLine;
        QStringList log;
        // Every handler appends to the same list, so the one comparison at the end checks the
        // order and that nothing fires twice. Only the pointer to the name is copied, which string
        // literals allow.
        auto record = [&log](const char* name) { return [&log, name] { log << QLatin1String(name); }; };
        connect(&timeLine, &TimeLine::newBitmapLayer, this, record("bitmap"));
        connect(&timeLine, &TimeLine::newVectorLayer, this, record("vector"));
        connect(&timeLine, &TimeLine::newSoundLayer, this, record("sound layer"));
        connect(&timeLine, &TimeLine::newCameraLayer, this, record("camera"));
        connect(&timeLine, &TimeLine::deleteCurrentLayer, this, record("delete layer"));
        connect(&timeLine, &TimeLine::addKeyClick, this, record("add key"));
        connect(&timeLine, &TimeLine::removeKeyClick, this, record("remove key"));
        connect(&timeLine, &TimeLine::duplicateKeyClick, this, record("duplicate key"));
        connect(&timeLine, &TimeLine::playClick, this, record("play"));
        connect(&timeLine, &TimeLine::endplayClick, this, record("end"));
        connect(&timeLine, &TimeLine::startplayClick, this, record("start"));
        connect(&timeLine, &TimeLine::soundClick, this, record("sound"));
        connect(&timeLine, &TimeLine::loopClick, this, [&log](bool on) { log << QStringLiteral("loop %1").arg(on); });
        connect(&timeLine, &TimeLine::fpsClick, this, [&log](int fps) { log << QStringLiteral("fps %1").arg(fps); });

        // A click on this button would pop up its menu, so the actions are triggered directly.
        for (QAction* action : buttonWithTip(&timeLine, QStringLiteral("Add Layer"))->menu()->actions())
            action->trigger();
        for (const char* tip : {"Remove Layer", "Add Frame", "Remove Frame", "Duplicate Frame"})
            buttonWithTip(&timeLine, QLatin1String(tip))->click();
        TimeControls* controls = timeLine.timeControls;
        for (QPushButton* button : controls->findChildren<QPushButton*>()) {
            if (button->toolTip() == QLatin1String("Play"))
                button->click();
        }
        controls->endButton->click();
        controls->startButton->click();
        controls->loopButton->click();
        controls->soundButton->click();
        // The box starts at 12, so one step up is logged as "fps 13". Likewise the Loop button
        // starts unchecked, and its click is logged as "loop 1".
        controls->fpsBox->stepBy(1);
        QCOMPARE(log, QStringList({"bitmap", "vector", "sound layer", "camera", "delete layer", "add key", "remove key",
                                   "duplicate key", "play", "end", "start", "loop 1", "sound", "fps 13"}));
    }

    void controlsLayout()
    {
        TimeControls controls(nullptr);
        QStringList order;
        // The actions come in the order of the bar, so the list describes the layout from first to
        // last. A label with a picture counts as a separator, one without by its text.
        for (QAction* action : controls.actions()) {
            QWidget* widget = controls.widgetForAction(action);
            if (auto* button = qobject_cast<QPushButton*>(widget))
                order << button->toolTip();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                order << (label->pixmap(Qt::ReturnByValue).isNull() ? label->text() : QStringLiteral("separator"));
            else if (qobject_cast<QSpinBox*>(widget))
                order << QStringLiteral("box");
        }
        QCOMPARE(order, QStringList({"separator", "Start", "Play", "End", "Loop", "Sound on/off", "Fps: ", "box"}));
        QVERIFY(controls.loopButton->isCheckable() && !controls.loopButton->isChecked());
        QVERIFY(controls.soundButton->isCheckable() && controls.soundButton->isChecked());
        QCOMPARE(controls.fpsBox->minimum(), 1);
        QCOMPARE(controls.fpsBox->maximum(), 50);
        QCOMPARE(controls.fpsBox->focusPolicy(), Qt::NoFocus);
        QCOMPARE(controls.fpsBox->toolTip(), QStringLiteral("Frames per second"));
    }

    // The stored rate is shown, clamped, and never announced.
    void storedFps_data()
    {
        // A QVariant column, so that an invalid value can stand for "nothing stored"; that row
        // expects the box's minimum 1, the same as a stored 0.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("24") << QVariant(24) << 24;
        QTest::newRow("75") << QVariant(75) << 50;
        QTest::newRow("0") << QVariant(0) << 1;
        QTest::newRow("missing") << QVariant() << 1;
    }

    void storedFps()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, shown);
        // Must come before the controls are built, since the box is expected to show the stored
        // rate straight after construction.
        if (stored.isValid())
            QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue(QStringLiteral("fps"), stored);
        TimeControls controls(nullptr);
        QSignalSpy fps(&controls, &TimeControls::fpsClick);
        QCOMPARE(controls.fpsBox->value(), shown);
        QVERIFY(fps.isEmpty());
    }

    // setFps is clamped and announced only when the box changes; the arrows
    // stop at 50.
    void setFps()
    {
        Host host;
        TimeControls* controls = host.timeLine.timeControls;
        QSignalSpy fps(&host.timeLine, &TimeLine::fpsClick);
        QCOMPARE(controls->fpsBox->value(), 12);
        host.timeLine.setFps(0);
        QCOMPARE(controls->fpsBox->value(), 1);
        QCOMPARE(fps.size(), 1);
        // The signal carries the clamped value 1, not the 0 that was asked for.
        QCOMPARE(fps.at(0).at(0).toInt(), 1);
        // -3 clamps to 1, which the box already shows: no change, so the count stays at 1.
        host.timeLine.setFps(-3);
        QCOMPARE(fps.size(), 1);
        host.timeLine.setFps(12);
        controls->fpsBox->stepBy(1);
        // setFps(12) made an announcement of its own, so the step's 13 is looked up as the last
        // one.
        QCOMPARE(fps.last().at(0).toInt(), 13);
        host.timeLine.setFps(80);
        QCOMPARE(controls->fpsBox->value(), 50);
        // Taken after the jump to 50 was announced; a step at the maximum leaves the value alone
        // and must add nothing.
        const int count = fps.size();
        controls->fpsBox->stepBy(1);
        QCOMPARE(fps.size(), count);
    }

    // Loop: a click announces the new state; the menu's relay only checks it.
    // Sound: two clicks, two announcements, checked again.
    void loopAndSound()
    {
        Host host;
        TimeControls* controls = host.timeLine.timeControls;
        QSignalSpy loop(&host.timeLine, &TimeLine::loopClick);
        QSignalSpy sound(&host.timeLine, &TimeLine::soundClick);
        controls->loopButton->click();
        QCOMPARE(loop.size(), 1);
        QCOMPARE(loop.at(0).at(0).toBool(), true);
        // The relay is a signal of the dock itself, so the test emits it in place of the menu.
        emit host.timeLine.toggleLoop(false);
        QVERIFY(!controls->loopButton->isChecked());
        emit host.timeLine.toggleLoop(true);
        QVERIFY(controls->loopButton->isChecked());
        // Still the one announcement from the click. If the relay were echoed as loopClick, the
        // menu and the button could set each other off.
        QCOMPARE(loop.size(), 1);
        // The relay left the button checked, so this click turns it off and announces false.
        controls->loopButton->click();
        QCOMPARE(loop.size(), 2);
        QCOMPARE(loop.at(1).at(0).toBool(), false);

        // Sound starts checked: the first click clears it and the second sets it again.
        controls->soundButton->click();
        QVERIFY(!controls->soundButton->isChecked());
        controls->soundButton->click();
        QCOMPARE(sound.size(), 2);
        QVERIFY(controls->soundButton->isChecked());
    }

    // The preference relays reach the frame grid only.
    void preferenceRelays()
    {
        Host host;
        TimeLine& timeLine = host.timeLine;
        // Can be opened before the relays run, because QSettings objects for the same application
        // within one process see each other's changes at once.
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        emit timeLine.frameSizeChange(6);
        // getFrameX() gives a column's right edge, so for frame 1 it equals the frame size: 6 in
        // the grid, still 12 in the layer panel.
        QCOMPARE(timeLine.trackPanel->getFrameX(1), 6);
        QCOMPARE(timeLine.layerPanel->getFrameX(1), 12);
        QCOMPARE(settings.value(QStringLiteral("frameSize")).toInt(), 6);
        emit timeLine.lengthChange(QStringLiteral("300"));
        // The dock reports the grid's length; the layer panel keeps the default 240.
        QCOMPARE(timeLine.getFrameLength(), 300);
        QCOMPARE(timeLine.layerPanel->getFrameLength(), 240);
        QCOMPARE(timeLine.hScrollBar->maximum(), 300);
        QCOMPARE(settings.value(QStringLiteral("length")).toInt(), 300);
        emit timeLine.scrubChange(1);
        QVERIFY(timeLine.trackPanel->isShortScrub());
        QVERIFY(!timeLine.layerPanel->isShortScrub());
        // The flags are stored as the texts "true" and "false", so they are compared as strings.
        QCOMPARE(settings.value(QStringLiteral("shortScrub")).toString(), QStringLiteral("true"));
        emit timeLine.fontSizeChange(14);
        QCOMPARE(settings.value(QStringLiteral("labelFontSize")).toInt(), 14);
        emit timeLine.labelChange(0);
        QCOMPARE(settings.value(QStringLiteral("drawLabel")).toString(), QStringLiteral("false"));
        emit timeLine.labelChange(2);
        QCOMPARE(settings.value(QStringLiteral("drawLabel")).toString(), QStringLiteral("true"));
        // Every position is divided by the frame size: it stays at least 1.
        emit timeLine.frameSizeChange(0);
        QCOMPARE(timeLine.trackPanel->getFrameSize(), 1);
        // With columns one pixel wide, x 5 lies in the sixth: 5 / 1 + 1 = 6.
        QCOMPARE(timeLine.trackPanel->getFrameNumber(5), 6);
        // Text that is no number gives a length of 0.
        emit timeLine.lengthChange(QStringLiteral("many"));
        QCOMPARE(timeLine.getFrameLength(), 0);
        QCOMPARE(timeLine.hScrollBar->maximum(), 0);
    }

    // Room for six rows after the header and the scroll bar gives page step
    // 4: three layers need no scrolling, ten scroll by 6.
    void verticalRange_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("maximum");
        QTest::newRow("six rows, three layers") << 6 << 3 << 4 << 0;
        QTest::newRow("six rows, ten layers") << 6 << 10 << 4 << 6;
    }

    void verticalRange()
    {
        QFETCH(int, rows);
        QFETCH(int, layers);
        QFETCH(int, page);
        QFETCH(int, maximum);
        Host host;
        TimeLine& timeLine = host.timeLine;
        timeLine.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timeLine));
        // Header, scroll bar and the rows of 20 pixels each, plus half a row, which is too little
        // to count as another one.
        const int height = 20 + timeLine.hScrollBar->height() + rows * 20 + 10;
        // A larger minimum height would keep the resize below from taking effect.
        timeLine.setMinimumHeight(0);
        timeLine.resize(900, height);
        // The window system may apply the new size later. The page step depends on the height, so
        // the layers are set only once it has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(timeLine.height(), height, 10000);
        timeLine.updateLayerNumber(layers);
        QCOMPARE(timeLine.numberOfLayers, layers);
        QCOMPARE(timeLine.vScrollBar->pageStep(), page);
        QCOMPARE(timeLine.vScrollBar->minimum(), 0);
        // The range is the layers less the page step, but not below 0: 10 - 4 = 6, while 3 - 4
        // gives 0.
        QCOMPARE(timeLine.vScrollBar->maximum(), maximum);
        // The bar scrolls both panels.
        if (maximum > 0) {
            timeLine.vScrollBar->setValue(2);
            // y 20 is the first line under the header, so it belongs to the topmost visible row,
            // now layer 2. Both panels must agree, or names would stand beside the wrong tracks.
            QCOMPARE(timeLine.trackPanel->getLayerNumber(20), 2);
            QCOMPARE(timeLine.layerPanel->getLayerNumber(20), 2);
        }
    }

    // In a main window the timeline's edits reach the Editor: a key drag
    // counts as a modification, the frame-rate box sets the rate and the
    // menu's loop relay checks the Loop button.
    void inTheMainWindow()
    {
        MainWindow2 window;
        Editor* editor = window.editor;
        TimeLine* timeLine = window.timeLine;
        // The cast is unchecked and relies on layer 0 of a new document being an image layer.
        auto* bitmap = static_cast<LayerImage*>(editor->object->getLayer(0));
        bitmap->addImageAtFrame(5);
        // Cleared after the key was added, so that only the drag can set it again.
        editor->object->modified = false;
        const int count = editor->modificationCount;
        // Columns are 12 pixels wide: x 54 is the middle of frame 5 and x 90 that of frame 8, both
        // in layer 0's row at y 20 to 39. The key at 5 moves by 3 to 8 and the one at 1 stays. The
        // current frame must not be 5, because a press on its column would grab the marker
        // instead.
        mouse(timeLine->trackPanel, QEvent::MouseButtonPress, QPoint(54, 30));
        mouse(timeLine->trackPanel, QEvent::MouseMove, QPoint(90, 30));
        mouse(timeLine->trackPanel, QEvent::MouseButtonRelease, QPoint(90, 30));
        QCOMPARE(bitmap->framePositions, QList<int>({1, 8}));
        QVERIFY(editor->object->modified);
        // The whole drag counts once, not once per mouse event.
        QCOMPARE(editor->modificationCount, count + 1);

        timeLine->setFps(30);
        QCOMPARE(editor->fps, 30);
        // Integer division: the timer runs at 33 ms.
        QCOMPARE(editor->timer->interval(), 1000 / 30);
        QSignalSpy loop(timeLine, &TimeLine::loopClick);
        emit editor->toggleLoop(true);
        QVERIFY(timeLine->timeControls->loopButton->isChecked());
        // The Editor's own relay must not come back to it as a click.
        QVERIFY(loop.isEmpty());
    }

    // Moving the current frame repaints the marker's old and new columns
    // only; what the screen then shows is what a full drawing gives, also
    // for numbers wider than a column and when stepping back.
    void scrubbingRepaintsTheMarker()
    {
        MainWindow2 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Editor* editor = window.editor;
        TimeLine* timeLine = window.timeLine;
        auto* bitmap = static_cast<LayerImage*>(editor->object->getLayer(0));
        // Keys in and beside the columns the marker will cross, so that a column left unpainted or
        // painted wrongly shows up.
        for (int frame : {95, 99, 100, 103})
            bitmap->addImageAtFrame(frame);
        // Frame 91 becomes the first visible column.
        timeLine->hScrollBar->setValue(90);
        editor->scrubTo(96);
        // The first painting arrives through the event loop, so this waits until the screen
        // matches a fresh drawing; the steps below then start from a correct picture.
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(timeLine->trackPanel) == timeLine->trackPanel->grab().toImage().convertToFormat(QImage::Format_RGB32), 10000);
        // Goes up through 99 to 100, where the number gains a digit, back down again, and ends
        // with two jumps, 97 to 103 and 103 to 96.
        for (int frame : {97, 98, 99, 100, 101, 102, 101, 100, 99, 98, 97, 103, 96}) {
            editor->scrubTo(frame);
            // Lets each step paint by itself. Without this, Qt would merge the pending updates
            // into one repaint and the columns in between would not be tested.
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        TimeLineCells* grid = timeLine->trackPanel;
        // The marker over frame 96: column 6 of the scrolled grid.
        const QColor marker = onScreen(grid).pixel(grid->getFrameX(96) - 6, grid->height() - 5);
        // The marker is translucent, so its exact colour depends on what lies below; a clear
        // excess of red over green is enough to recognise it.
        QVERIFY(marker.red() > marker.green() + 60);
        // Compares the whole panel, so a trace of the marker left in any column fails the test.
        QCOMPARE(onScreen(grid), grid->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    // A key added through the Editor shows at the next repaint.
    void contentFollowsTheDocument()
    {
        MainWindow2 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Editor* editor = window.editor;
        TimeLineCells* grid = window.timeLine->trackPanel;
        // The middle of frame 6's column, inside the first layer's row.
        const QPoint key(6 * 12 - 6, 28);
        // Makes 6 the current frame, where addKey() is expected to put the key. The marker then
        // covers this pixel both before and after, so only the key can change its colour.
        editor->scrubTo(6);
        // Without this wait the reference colour below could come from the picture before the
        // scrub.
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(grid), grid->grab().toImage().convertToFormat(QImage::Format_RGB32), 10000);
        const QRgb band = onScreen(grid).pixel(key);
        editor->addKey();
        // The repaint follows through the event loop, so the pixel is polled until it differs.
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(grid).pixel(key) != band, 10000);
        QCOMPARE(onScreen(grid), grid->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source and not in
// a header.
TARVIK_GUI_TEST_MAIN(TestTimeLine)
#include "tst_timeline.moc"
