/*
 * These tests build a real Editor without a visible window and check the tools it hands out
 * through its ScribbleArea: names, settings, recorded strokes and cursors. Settings are cleared
 * before each test run, and a test that needs stored values writes them before building its
 * Editor, because the tools have already loaded theirs when the constructor returns. Stroke tests
 * feed mouse events straight to the stroke manager, then step the pen by hand and read its public
 * fields. A small counting subclass shows which calls the base tool class makes by itself.
 */
#include <QMouseEvent>
#include <QtTest>

#include "basetool.h"
#include "editor.h"
#include "guitestutil.h"
#include "scribblearea.h"
#include "strokemanager.h"
#include "stroketool.h"
#include "tarviksettings.h"


namespace {

// A tool that counts what reaches it.
class CountingTool : public BaseTool
{
public:
    ToolType type() const override { return SELECT; }
    void loadSettings() override { ++loads; }
    // Nothing is passed on to the base class, so the count rises only when this handler itself is
    // reached, directly or by way of another BaseTool handler.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    int loads = 0;
    int presses = 0;
};

// One position serves as local, scene and global point. A release reports no buttons held, since
// the left one has just gone up; the other types, moves included, report the left button as down.
QMouseEvent mouseEvent(QEvent::Type type, QPointF position)
{
    return QMouseEvent(type, position, position, position, Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
}

// The order of arguments matters: ints and doubles convert silently, so two swapped values would
// still compile and only show up as a failed comparison.
Properties properties(double width, double feather, double opacity, int colour, int pressure,
                      int invisibility, int preserveAlpha)
{
    Properties p;
    p.width = width;
    p.feather = feather;
    p.opacity = opacity;
    p.colourNumber = colour;
    p.pressure = pressure;
    p.invisibility = invisibility;
    p.preserveAlpha = preserveAlpha;
    return p;
}

}

// The tool framework: kinds and names, loaded properties, stroke recording,
// cursors.
class TestTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    // Qt Test runs this before every data row as well as every plain test, so a width stored by
    // one row can't leak into the next.
    void init() { guitest::resetSettings(); }

    void typeNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        const char* names[] = {"Pencil", "Eraser", "Select", "Move", "Hand", "Smudge",
                               "Pen", "Polyline", "Bucket", "Eyedropper", "Brush"};
        // The position in the array is the enum value, so reordering either one breaks the match:
        // row 0 expects "Pencil" and row 10 "Brush".
        for (int kind = 0; kind < 11; ++kind)
            QTest::newRow(names[kind]) << kind << QString::fromLatin1(names[kind]);
        QTest::newRow("outside") << 11 << QString();
        QTest::newRow("negative") << -1 << QString();
    }

    void typeNames()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QCOMPARE(BaseTool::TypeName(ToolType(kind)), name);
        // The static lookup is checked for all rows, but a tool is fetched from the canvas only
        // for kinds 0 to 10; 11 and -1 stop at the empty name.
        if (kind >= 0 && kind <= 10) {
            Editor editor(nullptr);
            QCOMPARE(editor.getScribbleArea()->getTool(ToolType(kind))->typeName(), name);
        }
    }

    void loadedProperties_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Properties>("expected");
        QTest::newRow("pencil") << int(PENCIL) << properties(1, -1, 0.8, 0, 1, 1, 0);
        QTest::newRow("pen") << int(PEN) << properties(1.5, 0, -1, 0, 1, 0, 0);
        QTest::newRow("brush") << int(BRUSH) << properties(48, 70, 0.5, 1, 1, -1, 0);
        QTest::newRow("eraser") << int(ERASER) << properties(24, 0, -1, -1, 1, -1, 0);
        QTest::newRow("polyline") << int(POLYLINE) << properties(1, -1, -1, -1, -1, -1, -1);
        // The remaining kinds expect -1 in all seven fields, unlike the polyline, which has a
        // width of 1.
        for (int kind : {SELECT, MOVE, HAND, SMUDGE, BUCKET, EYEDROPPER})
            QTest::newRow(qPrintable(BaseTool::TypeName(ToolType(kind))))
                << kind << properties(-1, -1, -1, -1, -1, -1, -1);
    }

    // On a store without tool keys every width falls back and is written back.
    void loadedProperties()
    {
        QFETCH(int, kind);
        QFETCH(Properties, expected);
        Editor editor(nullptr);
        const Properties loaded = editor.getScribbleArea()->getTool(ToolType(kind))->properties;
        QCOMPARE(loaded.width, expected.width);
        QCOMPARE(loaded.feather, expected.feather);
        QCOMPARE(loaded.opacity, expected.opacity);
        QCOMPARE(loaded.colourNumber, expected.colourNumber);
        QCOMPARE(loaded.pressure, expected.pressure);
        QCOMPARE(loaded.invisibility, expected.invisibility);
        QCOMPARE(loaded.preserveAlpha, expected.preserveAlpha);

        // A second QSettings with the same names sees what the tools wrote. These five values are
        // checked whichever kind the row names, so loading one tool alone would not be enough to
        // pass.
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        QCOMPARE(settings.value(QStringLiteral("pencilWidth")).toDouble(), 1.0);
        QCOMPARE(settings.value(QStringLiteral("penWidth")).toDouble(), 1.5);
        QCOMPARE(settings.value(QStringLiteral("brushWidth")).toDouble(), 48.0);
        QCOMPARE(settings.value(QStringLiteral("brushFeather")).toDouble(), 70.0);
        QCOMPARE(settings.value(QStringLiteral("eraserWidth")).toDouble(), 24.0);
    }

    void storedWidths_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("width");
        QTest::newRow("pencil keeps 3") << "pencilWidth" << 3.0 << int(PENCIL) << 3.0;
        QTest::newRow("pencil keeps a negative width") << "pencilWidth" << -2.0 << int(PENCIL) << -2.0;
        // The pen treats a negative width as absent: -2 is stored, 1.5 is loaded, and 1.5 replaces
        // -2 in the store. The pencil row above keeps the same -2 in both places.
        QTest::newRow("pen refuses a negative width") << "penWidth" << -2.0 << int(PEN) << 1.5;
        QTest::newRow("pen keeps 4") << "penWidth" << 4.0 << int(PEN) << 4.0;
        QTest::newRow("eraser keeps 9") << "eraserWidth" << 9.0 << int(ERASER) << 9.0;
        QTest::newRow("brush keeps 12") << "brushWidth" << 12.0 << int(BRUSH) << 12.0;
    }

    void storedWidths()
    {
        QFETCH(QString, key);
        QFETCH(double, stored);
        QFETCH(int, kind);
        QFETCH(double, width);
        // The value has to be in the store before the Editor exists, or the tool would load its
        // fallback instead.
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue(key, stored);
        Editor editor(nullptr);
        QCOMPARE(editor.getScribbleArea()->getTool(ToolType(kind))->properties.width, width);
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(key).toDouble(), width);
    }

    void strokeRecording()
    {
        Editor editor(nullptr);
        ScribbleArea* canvas = editor.getScribbleArea();
        // The cast is unchecked and holds only while the PEN tool derives from StrokeTool; it
        // gives access to the stroke fields.
        auto* pen = static_cast<StrokeTool*>(canvas->getTool(PEN));
        StrokeManager* sampler = canvas->getStrokeManager();
        QMouseEvent hover = mouseEvent(QEvent::MouseMove, QPointF(5, 5));
        sampler->mouseMoveEvent(&hover);
        QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, QPointF(5, 5));
        sampler->mousePressEvent(&press);
        // Set before startStroke, which takes the current pressure as that of the first point.
        sampler->setPressure(0.5f);

        pen->startStroke();
        QVERIFY(pen->firstDraw);
        QCOMPARE(pen->strokePoints, QList<QPointF>{canvas->pixelToPoint(QPointF(5, 5))});
        QCOMPARE(pen->strokePressures, QList<double>{0.5});

        // The pointer has not moved since the start, so this first call only clears firstDraw and
        // adds no point. The next call adds one even though it repeats the same position, giving
        // two.
        pen->drawStroke();
        QCOMPARE(pen->strokePoints.size(), 1);
        QVERIFY(!pen->firstDraw);
        pen->drawStroke();
        QCOMPARE(pen->strokePoints.size(), 2);
        QCOMPARE(pen->strokePoints.at(1), pen->strokePoints.at(0));

        QMouseEvent move = mouseEvent(QEvent::MouseMove, QPointF(9, 5));
        sampler->mouseMoveEvent(&move);
        pen->drawStroke();
        QCOMPARE(pen->strokePoints.last(), canvas->pixelToPoint(QPointF(9, 5)));
        // Pressures grow in step with points: one from the start, one from the repeated position,
        // one from the move.
        QCOMPARE(pen->strokePressures.size(), 3);
        // lastPixel stays in widget pixels, while strokePoints holds positions converted by
        // pixelToPoint.
        QCOMPARE(pen->lastPixel, QPointF(9, 5));

        pen->endStroke();
        QVERIFY(pen->strokePoints.isEmpty());
        QVERIFY(pen->strokePressures.isEmpty());
        QVERIFY(!pen->firstDraw);

        // A moved pointer is recorded without clearing firstDraw.
        pen->startStroke();
        QMouseEvent further = mouseEvent(QEvent::MouseMove, QPointF(12, 5));
        sampler->mouseMoveEvent(&further);
        pen->drawStroke();
        QCOMPARE(pen->strokePoints.size(), 2);
        QVERIFY(pen->firstDraw);
    }

    void baseBehaviour()
    {
        Editor editor(nullptr);
        CountingTool tool;
        tool.initialize(&editor, editor.getScribbleArea());
        QCOMPARE(tool.loads, 1);
        QMouseEvent click = mouseEvent(QEvent::MouseButtonDblClick, QPointF(1, 1));
        tool.mouseDoubleClickEvent(&click);
        // The double click arrived as a press, so a tool that overrides only the press handler
        // still reacts to it.
        QCOMPARE(tool.presses, 1);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        // False means the key was not used by the tool.
        QVERIFY(!tool.keyPressEvent(&key));
        QCOMPARE(tool.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(tool.getCurrentPixel(), editor.getScribbleArea()->getStrokeManager()->getCurrentPixel());

        CountingTool orphan;
        // The expected message must be registered before the call that logs it, and the test fails
        // if it never appears. Settings are still loaded once despite the null editor.
        QTest::ignoreMessage(QtCriticalMsg, "ERROR: editor is null!");
        orphan.initialize(nullptr, editor.getScribbleArea());
        QCOMPARE(orphan.loads, 1);
    }

    void cursors()
    {
        Editor editor(nullptr);
        ScribbleArea* canvas = editor.getScribbleArea();
        tarvikSettings()->setValue(QStringLiteral("toolCursors"), false);
        for (int kind : {PENCIL, PEN, BUCKET, EYEDROPPER, SELECT, POLYLINE})
            QCOMPARE(canvas->getTool(ToolType(kind))->cursor().shape(), Qt::CrossCursor);
        QCOMPARE(canvas->getTool(MOVE)->cursor().shape(), Qt::ArrowCursor);

        // The same tool objects now answer differently, so the setting is read when a cursor is
        // requested, not kept from loading.
        tarvikSettings()->setValue(QStringLiteral("toolCursors"), true);
        const QCursor pencil = canvas->getTool(PENCIL)->cursor();
        QCOMPARE(pencil.shape(), Qt::BitmapCursor);
        QVERIFY(!pencil.pixmap().isNull());
        QCOMPARE(pencil.hotSpot(), QPoint(0, 16));
        QCOMPARE(canvas->getTool(PEN)->cursor().hotSpot(), QPoint(7, 0));
        QCOMPARE(canvas->getTool(EYEDROPPER)->cursor().hotSpot(), QPoint(0, 15));
        QCOMPARE(canvas->getTool(BUCKET)->cursor().hotSpot(), QPoint(4, 20));
        const QCursor hand = canvas->getTool(HAND)->cursor();
        // The hot spot is the middle of the picture, using integer division, so an odd size rounds
        // down.
        QCOMPARE(hand.hotSpot(), QPoint(hand.pixmap().width() / 2, hand.pixmap().height() / 2));
        QTest::ignoreMessage(QtDebugMsg, "smudge tool");
        QCOMPARE(canvas->getTool(SMUDGE)->cursor().hotSpot(), QPoint(3, 16));

        // The eraser and brush draw theirs at their size.
        const QCursor eraser = canvas->getTool(ERASER)->cursor();
        // With the store empty the eraser has its fallback width of 24, which gives a 24 pixel
        // picture with its hot spot at 12. The brush picture, at 83, is larger than its fallback
        // width of 48.
        QCOMPARE(eraser.pixmap().size(), QSize(24, 24));
        QCOMPARE(eraser.hotSpot(), QPoint(12, 12));
        QCOMPARE(canvas->getTool(BRUSH)->cursor().pixmap().size(), QSize(83, 83));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file, and
// it must come after the class.
TARVIK_GUI_TEST_MAIN(TestTools)
#include "tst_tools.moc"
