/*
 * Drives the tool dock of a real Editor and checks what each action leaves behind: the checked
 * button, the scribble area's current tool and the properties the Editor announces. Helpers find a
 * button by the start of its tooltip and list the checked ones. Tests that follow the
 * announcements attach a PropertyLog once the Editor stands and empty it with take() between
 * steps, so each comparison covers only the steps since the last one. Settings are reset before
 * each test and data row, because a pen width set in one is stored there.
 */
#include <QGridLayout>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "basetool.h"
#include "editor.h"
#include "guitestutil.h"
#include "scribblearea.h"
#include "toolsetwidget.h"

// The tool dock: its buttons, and what each tool slot pushes to the Editor.
class TestToolSetWidget : public QObject
{
    Q_OBJECT

    static QToolButton* button(ToolSetWidget* dock, const QString& toolTipStart)
    {
        // The first match wins, so the text passed must be long enough to fit one tooltip only.
        for (QToolButton* candidate : dock->findChildren<QToolButton*>()) {
            if (candidate->toolTip().startsWith(toolTipStart))
                return candidate;
        }
        return nullptr;
    }

    static QStringList checkedButtons(ToolSetWidget* dock)
    {
        // All checked buttons are gathered, not just the first, so comparing with a one-name list
        // fails both when none is checked and when two are.
        QStringList checked;
        for (QToolButton* candidate : dock->findChildren<QToolButton*>()) {
            if (candidate->isChecked())
                checked << candidate->whatsThis();
        }
        return checked;
    }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        qRegisterMetaType<ToolType>();
    }

    void init() { guitest::resetSettings(); }

    void buttons_data()
    {
        // The help text is compared exactly, so uneven spacing such as Brush Tool(B) against Pen
        // Tool (P) is part of what is expected. Row and column are the button's cell in a grid of
        // six rows by two columns.
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("help");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("move") << "Move Tool <b>(Q)</b>: Move an object" << "Move Tool (Q)" << 0 << 0;
        QTest::newRow("clear") << "Clear Tool <b>(L)</b>: Erases content of selected frame" << "Clear Tool" << 0 << 1;
        QTest::newRow("select") << "Select Tool <b>(V)</b>: Select an object" << "Select Tool (V)" << 1 << 0;
        QTest::newRow("brush") << "Brush Tool <b>(B)</b>: Paint smooth stroke with a brush" << "Brush Tool(B)" << 1 << 1;
        QTest::newRow("polyline") << "Polyline Tool <b>(Y)</b>: Create line/curves" << "Polyline Tool (Y)" << 2 << 0;
        QTest::newRow("smudge") << "Smudge Tool <b>(A)</b>: Edit polyline/curves" << "Smudge Tool (A)" << 2 << 1;
        QTest::newRow("pen") << "Pen Tool <b>(P)</b>: Sketch with pen" << "Pen Tool (P)" << 3 << 0;
        QTest::newRow("hand") << "Hand Tool <b>(H)</b>: Move the canvas" << "Hand Tool (H)" << 3 << 1;
        QTest::newRow("pencil") << "Pencil Tool <b>(N)</b>: Sketch with pencil" << "Pencil Tool (N)" << 4 << 0;
        QTest::newRow("bucket") << "Paint Bucket Tool <b>(K)</b>: Fill selected area with a color" << "Paint Bucket Tool(K)" << 4 << 1;
        QTest::newRow("eyedropper") << "Eyedropper Tool <b>(I)</b>: Set color from the stage" << "Eyedropper Tool (I)" << 5 << 0;
        QTest::newRow("eraser") << "Eraser Tool <b>(E)</b>: Erase" << "Eraser Tool (E)" << 5 << 1;
    }

    void buttons()
    {
        QFETCH(QString, toolTip);
        QFETCH(QString, help);
        QFETCH(int, row);
        QFETCH(int, column);
        Editor editor(nullptr);
        ToolSetWidget* dock = editor.toolSet;
        QCOMPARE(dock->windowTitle(), QStringLiteral("Tools"));
        // The number of rows in the table, so a button added to the dock without a row here makes
        // the test fail.
        QCOMPARE(dock->findChildren<QToolButton*>().size(), 12);
        QToolButton* found = button(dock, toolTip);
        QVERIFY(found);
        QCOMPARE(found->toolTip(), toolTip);
        QCOMPARE(found->whatsThis(), help);
        QCOMPARE(found->size(), QSize(32, 32));
        QCOMPARE(found->iconSize(), QSize(24, 24));
        QVERIFY(!found->icon().isNull());
        QCOMPARE(found->isCheckable(), help != QLatin1String("Clear Tool"));
        auto* grid = qobject_cast<QGridLayout*>(dock->widget()->layout());
        int r = -1, c = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(found), &r, &c, &rowSpan, &columnSpan);
        QCOMPARE(r, row);
        QCOMPARE(c, column);
        // The left column is aligned right and the right column left, so the pairs meet in the
        // middle of the dock.
        QCOMPARE(grid->itemAt(grid->indexOf(found))->alignment(), column == 0 ? Qt::AlignRight : Qt::AlignLeft);
        // A new Editor starts with the pencil, and building the dock must check that one button
        // only.
        QCOMPARE(checkedButtons(dock), QStringList{"Pencil Tool (N)"});
    }

    void toolSlots_data()
    {
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("pushed");
        // The whole list is compared, so order and repeats count: the pencil row expects feather
        // -1 twice in a row, and a single one fails.
        const QStringList none{"width -1", "feather -1", "pressure -1", "invisibility -1",
                               "preserveAlpha -1", "followContour -1"};
        const QStringList smudge{"width -1", "feather -1", "pressure -1", "invisibility 0", "invisibility -1",
                                 "preserveAlpha 0", "preserveAlpha -1", "followContour -1"};
        // The pencil is already current in a new Editor, so this row also shows that a first click
        // on the current tool pushes the full list.
        QTest::newRow("pencil") << "Pencil" << int(PENCIL)
                                << QStringList{"width 1", "feather -1", "feather -1", "pressure 1",
                                               "preserveAlpha 0", "followContour -1", "invisibility -1"};
        QTest::newRow("eraser") << "Eraser" << int(ERASER)
                                << QStringList{"width 24", "feather 0", "pressure 1", "preserveAlpha 0",
                                               "invisibility 0", "feather -1", "preserveAlpha -1",
                                               "followContour -1", "invisibility -1"};
        QTest::newRow("select") << "Select" << int(SELECT) << none;
        QTest::newRow("move") << "Move" << int(MOVE) << none;
        QTest::newRow("hand") << "Hand" << int(HAND) << none;
        QTest::newRow("smudge") << "Smudge" << int(SMUDGE) << smudge;
        QTest::newRow("eyedropper") << "Eyedropper" << int(EYEDROPPER) << smudge;
        QTest::newRow("pen") << "Pen" << int(PEN)
                             << QStringList{"width 1.5", "feather 0", "pressure 1", "preserveAlpha 0",
                                            "invisibility 0"};
        // The polyline shows the pen's width, the one it draws with.
        QTest::newRow("polyline") << "Polyline" << int(POLYLINE)
                                  << QStringList{"width 1.5", "feather -1", "pressure -1", "invisibility -1",
                                                 "preserveAlpha -1", "followContour -1"};
        QTest::newRow("bucket") << "Paint Bucket" << int(BUCKET)
                                << QStringList{"width -1", "feather -1", "feather -1", "pressure 0",
                                               "pressure -1", "invisibility 0", "invisibility -1",
                                               "preserveAlpha 0", "preserveAlpha -1", "followContour -1"};
        QTest::newRow("brush") << "Brush" << int(BRUSH)
                               << QStringList{"width 48", "feather 70", "pressure 1", "preserveAlpha 0",
                                              "invisibility -1", "invisibility -1"};
    }

    void toolSlots()
    {
        QFETCH(QString, toolTip);
        QFETCH(int, kind);
        QFETCH(QStringList, pushed);
        Editor editor(nullptr);
        ToolSetWidget* dock = editor.toolSet;
        // Created after the Editor, so whatever its constructor announces is not logged.
        guitest::PropertyLog log(&editor);
        // The word Tool is needed to tell the names apart: Pen alone also starts the tooltip of
        // the Pencil Tool, while Pen Tool fits one button.
        QToolButton* found = button(dock, toolTip + QStringLiteral(" Tool"));
        QVERIFY(found);
        QTest::mouseClick(found, Qt::LeftButton);
        QCOMPARE(int(editor.getScribbleArea()->currentTool()->type()), kind);
        QCOMPARE(log.take(), pushed);
        QCOMPARE(checkedButtons(dock), QStringList{found->whatsThis()});

        // Clicking the current tool again checks it again and pushes again.
        QTest::mouseClick(found, Qt::LeftButton);
        QVERIFY(found->isChecked());
        QCOMPARE(log.take().size(), pushed.size());

        // The same through setCurrentTool and through the canvas's own request.
        dock->pencilOn();
        dock->setCurrentTool(ToolType(kind));
        QCOMPARE(checkedButtons(dock), QStringList{found->whatsThis()});
        // Going back to the pencil means that, in all rows but the pencil's own, the checks below
        // cannot pass on the tool setCurrentTool left behind.
        dock->pencilOn();
        editor.getScribbleArea()->switchTool(ToolType(kind));
        QCOMPARE(int(editor.getScribbleArea()->currentTool()->type()), kind);
        QCOMPARE(checkedButtons(dock), QStringList{found->whatsThis()});
    }

    void handAgainResetsTheView()
    {
        Editor editor(nullptr);
        ScribbleArea* canvas = editor.getScribbleArea();
        editor.toolSet->handOn();
        // A shift of 30 stands for a view that has been moved; choosing the hand while it is
        // already current must bring back the identity transform.
        canvas->setMyView(QTransform::fromTranslate(30, 0));
        editor.toolSet->handOn();
        QCOMPARE(canvas->getMyView(), QTransform());
        QCOMPARE(canvas->currentTool()->type(), HAND);

        canvas->setMyView(QTransform::fromTranslate(30, 0));
        canvas->switchTool(HAND);
        QCOMPARE(canvas->getMyView(), QTransform());

        // Coming from another tool the view stays.
        editor.toolSet->pencilOn();
        canvas->setMyView(QTransform::fromTranslate(30, 0));
        editor.toolSet->handOn();
        QCOMPARE(canvas->getMyView(), QTransform::fromTranslate(30, 0));
    }

    // Choosing the polyline and then the pen gives the pen back its own
    // width and feather: nothing forces 2 or leaves the polyline's -1.
    void penKeepsItsWidthAndFeatherAcrossThePolyline()
    {
        Editor editor(nullptr);
        ToolSetWidget* dock = editor.toolSet;
        // The tool object is held to read the values it stores, which can differ from the ones
        // pushed: with the polyline on, feather is pushed as -1 while the pen keeps 4.
        BaseTool* pen = editor.getScribbleArea()->getTool(PEN);
        dock->penOn();
        editor.setWidth(3.5);
        editor.setFeather(4);
        guitest::PropertyLog log(&editor);
        dock->polylineOn();
        // Only the first two pushes matter here; the other four are in the polyline row of the
        // table above.
        QCOMPARE(log.take().mid(0, 2), (QStringList{"width 3.5", "feather -1"}));
        QCOMPARE(pen->properties.width, 3.5);
        QCOMPARE(pen->properties.feather, 4.0);
        dock->pencilOn();
        // Drops what the pencil pushed, or it would stand before the pen's list in the next
        // comparison.
        log.take();
        dock->penOn();
        QCOMPARE(log.take(), (QStringList{"width 3.5", "feather 4", "pressure 1", "preserveAlpha 0",
                                          "invisibility 0"}));
        QCOMPARE(pen->properties.width, 3.5);
        // A second QSettings object for the same names sees values set through another one in the
        // process at once, so this reads what the pen's width change stored.
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(QStringLiteral("penWidth")).toDouble(),
                 3.5);

        // A width set while the polyline is current is the pen's, and shown
        // again when the polyline comes back.
        dock->polylineOn();
        editor.setWidth(6);
        dock->brushOn();
        log.take();
        dock->polylineOn();
        QCOMPARE(log.take().first(), QStringLiteral("width 6"));
        QCOMPARE(pen->properties.feather, 4.0);
    }

    void unknownKindsAreIgnored()
    {
        Editor editor(nullptr);
        guitest::PropertyLog log(&editor);
        editor.toolSet->setCurrentTool(ToolType(11));
        editor.toolSet->setCurrentTool(ToolType(-1));
        QCOMPARE(editor.getScribbleArea()->currentTool()->type(), PENCIL);
        // An empty log rules out a silent fall back to the pencil, which would leave the same tool
        // and button but push the pencil's values again.
        QVERIFY(log.take().isEmpty());
        QCOMPARE(checkedButtons(editor.toolSet), QStringList{"Pencil Tool (N)"});
    }

    void clearButton()
    {
        Editor editor(nullptr);
        QToolButton* clear = button(editor.toolSet, QStringLiteral("Clear"));
        QSignalSpy clicked(editor.toolSet, &ToolSetWidget::clearButtonClicked);
        QTest::mouseClick(clear, Qt::LeftButton);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(clicked.size(), 2);
        QVERIFY(!clear->isChecked());
        QCOMPARE(editor.getScribbleArea()->currentTool()->type(), PENCIL);
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a source file;
// without it the meta-object code is missing at link time.
TARVIK_GUI_TEST_MAIN(TestToolSetWidget)
#include "tst_toolsetwidget.moc"
