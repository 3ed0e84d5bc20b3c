/*
 * Checks the display-options dock against a real Editor and canvas, without a main window. One
 * data-driven test looks at a dock on its own: icon, grid cell and starting state of the buttons.
 * The others use Host, which joins a dock to an Editor, and follow a click from the button to the
 * canvas or document and the canvas's answer back to the button. The connection guard is installed
 * once before the tests, and the settings are reset before each run, so no test sees values left
 * by another.
 */
#include <QGridLayout>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "displayoptiondockwidget.h"
#include "editor.h"
#include "guitestutil.h"
#include "object.h"
#include "scribblearea.h"

// The display-options dock: its six toggles, what a click reaches, and which
// buttons follow the canvas.
class TestDisplayOptionDockWidget : public QObject
{
    Q_OBJECT

    struct Host {
        // The Editor is declared before the dock, so the dock that is connected to it is destroyed
        // first.
        Editor editor{nullptr};
        DisplayOptionDockWidget dock{nullptr};
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
            dock.makeConnectionToEditor(&editor);
        }
        ScribbleArea* canvas() const { return editor.getScribbleArea(); }
    };

    // Finds a button by its tool tip, so the texts in buttons_data() must match the dock's
    // exactly; a changed text gives nullptr and fails the QVERIFY in buttons().
    static QToolButton* button(DisplayOptionDockWidget& dock, const QString& toolTip)
    {
        for (QToolButton* candidate : dock.findChildren<QToolButton*>()) {
            if (candidate->toolTip() == toolTip)
                return candidate;
        }
        return nullptr;
    }

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }

    void init() { guitest::resetSettings(); }

    void buttons_data()
    {
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("checked");
        QTest::newRow("thin lines") << "Show invisible lines" << ":icons/thinlines5.png" << 0 << 1 << false;
        QTest::newRow("outlines") << "Show outlines only" << ":icons/outlines5.png" << 1 << 1 << false;
        QTest::newRow("mirror") << "Horizontal flip" << ":icons/mirror.png" << 0 << 0 << false;
        QTest::newRow("mirror V") << "Vertical flip" << ":icons/mirrorV.png" << 1 << 0 << false;
        // The one toggle that starts checked, which is why the first click on it in
        // switchesFollowTheCanvas() announces false while the click on its neighbour announces
        // true.
        QTest::newRow("onion prev") << "Onion skin previous frame" << ":icons/onionPrev.png" << 0 << 2 << true;
        QTest::newRow("onion next") << "Onion skin next frame" << ":icons/onionNext.png" << 1 << 2 << false;
    }

    void buttons()
    {
        QFETCH(QString, toolTip);
        QFETCH(QString, icon);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, checked);
        DisplayOptionDockWidget dock(nullptr);
        QCOMPARE(dock.windowTitle(), QStringLiteral("Display Options"));
        QCOMPARE(dock.maximumHeight(), 60);
        // Matches the number of rows in buttons_data(): a new button needs both this count and a
        // row of its own.
        QCOMPARE(dock.findChildren<QToolButton*>().size(), 6);
        QToolButton* found = button(dock, toolTip);
        QVERIFY(found);
        // A QIcon made from a file name is not null even when the file is missing, so the resource
        // is looked up separately.
        QVERIFY(QFile::exists(icon));
        QVERIFY(!found->icon().isNull());
        QCOMPARE(found->iconSize(), QSize(21, 21));
        QVERIFY(found->isCheckable());
        QCOMPARE(found->isChecked(), checked);
        auto* grid = qobject_cast<QGridLayout*>(dock.widget()->layout());
        int r = -1, c = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(found), &r, &c, &rowSpan, &columnSpan);
        QCOMPARE(r, row);
        QCOMPARE(c, column);
    }

    // Thin lines, outlines and the onion skins: a click switches the canvas
    // and the canvas's announcement sets the button, whichever way the
    // switch was made.
    void switchesFollowTheCanvas()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        DisplayOptionDockWidget& dock = host.dock;

        QTest::mouseClick(dock.thinLinesButton, Qt::LeftButton);
        QVERIFY(canvas->showThinLines());
        QVERIFY(dock.thinLinesButton->isChecked());
        // Switched on the canvas itself, with no click: the button can only be cleared by the
        // canvas's announcement.
        canvas->toggleThinLines();
        QVERIFY(!dock.thinLinesButton->isChecked());

        QTest::mouseClick(dock.outlinesButton, Qt::LeftButton);
        QVERIFY(dock.outlinesButton->isChecked());
        canvas->toggleOutlines();
        QVERIFY(!dock.outlinesButton->isChecked());

        QSignalSpy onionPrev(&host.editor, &Editor::toggleOnionPrev);
        QSignalSpy onionNext(&host.editor, &Editor::toggleOnionNext);
        QTest::mouseClick(dock.onionPrevButton, Qt::LeftButton);
        QCOMPARE(onionPrev.size(), 1);
        QCOMPARE(onionPrev.at(0).at(0).toBool(), false);
        QVERIFY(!canvas->isOnionPrevEnabled());
        QVERIFY(!dock.onionPrevButton->isChecked());
        QTest::mouseClick(dock.onionNextButton, Qt::LeftButton);
        QCOMPARE(onionNext.size(), 1);
        QCOMPARE(onionNext.at(0).at(0).toBool(), true);
        QVERIFY(canvas->isOnionNextEnabled());
        QVERIFY(dock.onionNextButton->isChecked());

        // As the View menu does it: through the Editor's relay.
        emit host.editor.toggleOnionPrev(true);
        // The click above left this skin off, so a checked button shows that the relayed value
        // arrived; the next skin is tested the other way round.
        QVERIFY(dock.onionPrevButton->isChecked());
        emit host.editor.toggleOnionNext(false);
        QVERIFY(!dock.onionNextButton->isChecked());
    }

    // The flip buttons toggle their own state; a flip made elsewhere leaves
    // them as they are.
    void flipsKeepTheirOwnState()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        DisplayOptionDockWidget& dock = host.dock;
        QTest::mouseClick(dock.mirrorButton, Qt::LeftButton);
        QVERIFY(host.editor.object->mirror);
        QVERIFY(dock.mirrorButton->isChecked());
        // The canvas was never shown, so the view has no centring offset and holds just the flip:
        // x changes sign, and (10, 5) maps to (-10, 5).
        QCOMPARE(canvas->getMyView(), QTransform(-1, 0, 0, 1, 0, 0));
        QTest::mouseClick(dock.mirrorVButton, Qt::LeftButton);
        QVERIFY(dock.mirrorVButton->isChecked());
        QCOMPARE(canvas->getMyView(), QTransform(-1, 0, 0, -1, 0, 0));

        // Each call undoes one flip, which brings the view back to the identity while both buttons
        // stay checked.
        host.editor.toggleMirror();
        host.editor.toggleMirrorV();
        QVERIFY(dock.mirrorButton->isChecked());
        QVERIFY(dock.mirrorVButton->isChecked());
        QCOMPARE(canvas->getMyView(), QTransform());
    }
};

// The main made here loads the resource bundle before the tests run; the icon paths in
// buttons_data() depend on it.
TARVIK_GUI_TEST_MAIN(TestDisplayOptionDockWidget)
#include "tst_displayoptiondockwidget.moc"
