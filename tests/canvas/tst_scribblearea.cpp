/*
 * Drives ScribbleArea through a host that joins it to an editor and a document, then checks its
 * getters, public fields, signals and stored settings. The tests rely on the host's layer order: 0
 * is the bitmap layer, 1 the vector layer and 2 the camera layer, with their keys at frame 1. A
 * command goes to the canvas, and its effect is read back from the layer's key, the tools'
 * properties or the editor's undo list. Stored settings are the state that outlives a host, so
 * they are reset before each test function, and one test uses two hosts in turn to check that
 * values carry over. Functions ending in _data supply the rows for the function of the same name.
 */
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

#include "backupelement.h"
#include "basetool.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

// The canvas core: tools, property slots, display switches, refresh and
// modification, the clearing commands, the view and the selection.
class TestScribbleArea : public QObject
{
    Q_OBJECT

    struct Host : guitest::CanvasHost
    {
        // Looks the key up afresh on each call, so a check made after clearImage() or undo() does
        // not depend on a pointer fetched earlier.
        BitmapImage* bitmapKey() const { return bitmap()->getBitmapImageAtFrame(1); }
        VectorImage* vectorKey() const { return vector()->getVectorImageAtFrame(1); }
        // Returns a copy of the properties: a snapshot to compare, not a way to change the tool.
        Properties tool(ToolType type) const { return canvas()->getTool(type)->properties; }
    };

    // Opens its own QSettings for the read. QSettings objects for the same store share their data
    // within a process, so a value the canvas has just set is visible here without a sync. A
    // missing key gives an invalid QVariant, which converts to 0, false or an empty string.
    static QVariant stored(const QString& key)
    {
        return QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(key);
    }

    // Builds a straight curve from three evenly spaced points on one line. In an empty key the
    // first curve added gets index 0, the index the tests then use for selection and vertices.
    static void addCurve(VectorImage* key, QPointF from, QPointF to)
    {
        BezierCurve curve(QList<QPointF>{from, (from + to) / 2, to});
        key->addCurve(curve, 1.0);
    }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        // Registers ToolType at run time, which signal spies and queued connections need before
        // they can carry an argument of that type.
        qRegisterMetaType<ToolType>();
    }

    // Qt Test calls this before each test function and again for each data row, so settings
    // written by one row are not the starting point of the next.
    void init() { guitest::resetSettings(); }

    // The tool types form an unbroken range from PENCIL to BRUSH, and each must map to a tool that
    // reports the same type. Adding a tool means changing the count, the loop's end if BRUSH is no
    // longer last, and the first value past the range together.
    void toolRegistry()
    {
        Host host;
        QCOMPARE(host.canvas()->getTools().size(), 11);
        for (int kind = PENCIL; kind <= BRUSH; ++kind) {
            BaseTool* tool = host.canvas()->getTool(ToolType(kind));
            QVERIFY(tool);
            QCOMPARE(int(tool->type()), kind);
        }
        // A type just past the range gives a null pointer, so callers that compute a type must
        // check the result.
        QVERIFY(!host.canvas()->getTool(ToolType(11)));
        QCOMPARE(host.canvas()->currentTool()->type(), PENCIL);
        host.canvas()->setCurrentTool(SMUDGE);
        QCOMPARE(host.canvas()->currentTool()->type(), SMUDGE);

        // The tool before a middle-button press is the pencil until one happens.
        QSignalSpy pencil(host.canvas(), &ScribbleArea::pencilOn);
        host.canvas()->setPrevTool();
        QCOMPARE(host.canvas()->currentTool()->type(), PENCIL);
        // The spy was created after the switch to SMUDGE, so the one emission counted comes from
        // setPrevTool().
        QCOMPARE(pencil.size(), 1);
    }

    // The canvas only asks; the tool dock, wired by the Editor, answers.
    void switchToolAsksTheToolDock()
    {
        Host host;
        QSignalSpy hand(host.canvas(), &ScribbleArea::handOn);
        QSignalSpy pencil(host.canvas(), &ScribbleArea::pencilOn);
        QSignalSpy pen(host.canvas(), &ScribbleArea::penOn);
        host.canvas()->switchTool(HAND);
        QCOMPARE(hand.size(), 1);
        QCOMPARE(pencil.size() + pen.size(), 0);
        // No event loop runs between the call and this check, so the round trip from signal to
        // dock and back to the canvas has to finish inside switchTool().
        QCOMPARE(host.canvas()->currentTool()->type(), HAND);
    }

    // A pending move is held as the gap between selectionRect and transformedSelectionRect, and
    // the pixels stay put until the tool changes. Here the target lies 20 to the right, so the red
    // pixel at (5, 5) ends up at (25, 5).
    void leavingTheMoveToolCommitsTheSelection()
    {
        Host host;
        *host.bitmapKey() = BitmapImage(nullptr, QRect(0, 0, 10, 10), QColor(Qt::red));
        host.canvas()->setCurrentTool(MOVE);
        host.canvas()->setSelection(QRectF(0, 0, 10, 10), true);
        host.canvas()->transformedSelectionRect = QRectF(20, 0, 10, 10);
        // Choosing MOVE while it is already current does not count as leaving it: the selection
        // and its pending move must survive.
        host.canvas()->setCurrentTool(MOVE);
        QVERIFY(host.canvas()->selectionActive);

        host.canvas()->setCurrentTool(PENCIL);
        QVERIFY(!host.canvas()->selectionActive);
        // The source area is cleared to fully transparent as part of the commit, so the content is
        // moved and not copied.
        QCOMPARE(host.bitmapKey()->pixel(5, 5), 0u);
        QCOMPARE(host.bitmapKey()->pixel(25, 5), QColor(Qt::red).rgba());
        QCOMPARE(host.canvas()->selectionRect, QRectF(10, 10, 20, 20));
    }

    // Each row names the current tool, the setter to call and its value, the tool whose field must
    // change, and the settings key that must hold the value. A changed value of -1 means no tool
    // may change, and an empty key means no new key may appear. Switches are written as 0.0 and
    // 1.0 so that they share the double column.
    void propertySlots_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("key");

        QTest::newRow("pencil width") << int(PENCIL) << "width" << 3.0 << int(PENCIL) << "pencilWidth";
        QTest::newRow("eraser width") << int(ERASER) << "width" << 12.0 << int(ERASER) << "eraserWidth";
        // The polyline tool keeps no width of its own here: the value lands in the pen's
        // properties and under the pen's key, so the current tool and the changed tool differ.
        QTest::newRow("polyline width goes to the pen") << int(POLYLINE) << "width" << 5.0 << int(PEN) << "penWidth";
        QTest::newRow("brush width") << int(BRUSH) << "width" << 30.0 << int(BRUSH) << "brushWidth";
        QTest::newRow("select has no width") << int(SELECT) << "width" << 5.0 << -1 << "";
        // A negative feather is kept as given, both in the property and in the settings, and is
        // not clamped to zero.
        QTest::newRow("pencil feather") << int(PENCIL) << "feather" << -1.0 << int(PENCIL) << "pencilFeather";
        QTest::newRow("brush feather") << int(BRUSH) << "feather" << 50.0 << int(BRUSH) << "brushFeather";
        // The pen's feather changes in memory but is not stored, unlike that of the pencil and the
        // brush.
        QTest::newRow("pen feather") << int(PEN) << "feather" << 4.0 << int(PEN) << "";
        QTest::newRow("eraser has no feather") << int(ERASER) << "feather" << 4.0 << -1 << "";
        QTest::newRow("pencil pressure") << int(PENCIL) << "pressure" << 0.0 << int(PENCIL) << "";
        QTest::newRow("brush pressure") << int(BRUSH) << "pressure" << 0.0 << int(BRUSH) << "";
        QTest::newRow("eraser has no pressure switch") << int(ERASER) << "pressure" << 0.0 << -1 << "";
        QTest::newRow("pen invisibility") << int(PEN) << "invisibility" << 1.0 << int(PEN) << "";
        QTest::newRow("brush has no invisibility") << int(BRUSH) << "invisibility" << 1.0 << -1 << "";
        QTest::newRow("polyline preserve alpha goes to the pen") << int(POLYLINE) << "preserveAlpha" << 1.0 << int(PEN) << "";
        QTest::newRow("hand has no preserve alpha") << int(HAND) << "preserveAlpha" << 1.0 << -1 << "";
    }

    // Takes a snapshot of every tool, calls one setter, then compares every tool with its
    // snapshot. This catches a value that reaches the right tool but also leaks into another.
    void propertySlots()
    {
        QFETCH(int, current);
        QFETCH(QString, slot);
        QFETCH(double, value);
        QFETCH(int, changed);
        QFETCH(QString, key);
        Host host;
        ScribbleArea* canvas = host.canvas();
        canvas->setCurrentTool(ToolType(current));
        QHash<int, Properties> before;
        for (BaseTool* tool : canvas->getTools())
            before.insert(tool->type(), tool->properties);
        // Taken after the host is built, because starting a canvas already writes defaults such as
        // curveSmoothing. An earlier list would report those as changes made by the setter.
        const QStringList keysBefore = QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).allKeys();

        if (slot == QLatin1String("width"))
            canvas->setWidth(value);
        else if (slot == QLatin1String("feather"))
            canvas->setFeather(value);
        else if (slot == QLatin1String("pressure"))
            canvas->setPressure(value > 0);
        else if (slot == QLatin1String("invisibility"))
            canvas->setInvisibility(value > 0);
        else
            canvas->setPreserveAlpha(value > 0);

        for (BaseTool* tool : canvas->getTools()) {
            const Properties now = tool->properties;
            const Properties old = before.value(tool->type());
            // Picks the field the slot is meant to change. Both branches convert to double, so
            // on/off fields can be checked against the same value column as widths.
            const double field = slot == QLatin1String("width")           ? now.width
                                 : slot == QLatin1String("feather")       ? now.feather
                                 : slot == QLatin1String("pressure")      ? now.pressure
                                 : slot == QLatin1String("invisibility")  ? now.invisibility
                                                                          : now.preserveAlpha;
            const double oldField = slot == QLatin1String("width")           ? old.width
                                    : slot == QLatin1String("feather")       ? old.feather
                                    : slot == QLatin1String("pressure")      ? old.pressure
                                    : slot == QLatin1String("invisibility")  ? old.invisibility
                                                                             : old.preserveAlpha;
            // With changed at -1 no type matches, so every tool takes the second branch and must
            // equal its snapshot.
            if (int(tool->type()) == changed)
                QCOMPARE(field, value);
            else
                QCOMPARE(field, oldField);
        }
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        if (key.isEmpty())
            QCOMPARE(settings.allKeys(), keysBefore);
        else
            QCOMPARE(settings.value(key).toDouble(), value);
    }

    // The canvas keeps its own switches beside the tools' properties. The table above shows that
    // the eraser's pressure property does not change, yet with the eraser current usePressure()
    // still turns false.
    void switchesFollowWhateverTheTool()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        canvas->setCurrentTool(ERASER);
        canvas->setInvisibility(true);
        canvas->setPressure(false);
        canvas->setFollowContour(true);
        QVERIFY(canvas->makeInvisible());
        QVERIFY(!canvas->usePressure());
        QVERIFY(canvas->isFollowContourEnabled());
    }

    // The changed column lists the tools that must take the new colour number. It may differ from
    // the current tool: the polyline passes it to the pen, the eyedropper to three drawing tools,
    // and the eraser to none.
    void colourSlots_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("pencil") << int(PENCIL) << QList<int>{PENCIL};
        QTest::newRow("polyline goes to the pen") << int(POLYLINE) << QList<int>{PEN};
        QTest::newRow("bucket") << int(BUCKET) << QList<int>{BUCKET};
        QTest::newRow("eyedropper sets three tools") << int(EYEDROPPER) << QList<int>{PENCIL, PEN, BRUSH};
        QTest::newRow("eraser sets none") << int(ERASER) << QList<int>{};
    }

    void colourSlots()
    {
        QFETCH(int, current);
        QFETCH(QList<int>, changed);
        Host host;
        host.canvas()->setCurrentTool(ToolType(current));
        // Index 4 works as a marker because no tool starts with it: a tool outside the list that
        // holds 4 afterwards was written to by mistake.
        host.canvas()->setColour(4);
        for (BaseTool* tool : host.canvas()->getTools()) {
            if (changed.contains(tool->type()))
                QCOMPARE(tool->properties.colourNumber, 4);
            else
                QVERIFY(tool->properties.colourNumber != 4);
        }
        // The editor's current colour follows the palette entry whichever tool is current, even
        // for the eraser row, where no tool changes.
        QCOMPARE(host.editor.currentColour, host.editor.object->getColour(4).colour);
        // Index 99 gives opaque white. The QColor overload further down skips the palette and
        // hands its colour to the editor unchanged.
        host.canvas()->setColour(99);
        QCOMPARE(host.editor.currentColour, QColor(255, 255, 255));
        host.canvas()->setColour(QColor(1, 2, 3));
        QCOMPARE(host.editor.currentColour, QColor(1, 2, 3));
    }

    // On a fresh host the pencil is current, so setColour(4) moves the pencil off its default and
    // resetColours() has to bring it back to 0. Colours and sizes are reset by separate calls,
    // checked one after the other.
    void resetValues()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        canvas->setColour(4);
        canvas->resetColours();
        QCOMPARE(host.tool(PEN).colourNumber, 0);
        QCOMPARE(host.tool(PENCIL).colourNumber, 0);
        QCOMPARE(host.tool(BRUSH).colourNumber, 1);
        canvas->resetTools();
        QCOMPARE(host.tool(PEN).width, 2.0);
        QCOMPARE(host.tool(PENCIL).width, 1.0);
        QCOMPARE(host.tool(ERASER).width, 10.0);
        QCOMPARE(host.tool(BRUSH).width, 15.0);
        QCOMPARE(host.tool(BRUSH).feather, 200.0);
    }

    // Pins the defaults of a canvas started with reset settings, and shows that some of them are
    // written to the store during construction and not just held in memory.
    void displaySettingsOnAFirstStart()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        QCOMPARE(canvas->getCurveOpacity(), 1.0);
        QCOMPARE(canvas->getCurveSmoothing(), 1.0);
        // The stored number is 20 times the smoothing factor: 20 stands for 1.0 here, and 40 gives
        // 2.0 in the next test.
        QCOMPARE(stored(QStringLiteral("curveSmoothing")).toInt(), 20);
        QVERIFY(canvas->isAntialiasingEnabled());
        QVERIFY(!canvas->isShadowsEnabled());
        QCOMPARE(canvas->getGradientsMode(), 2);
        QCOMPARE(stored(QStringLiteral("background")).toString(), QStringLiteral("white"));
        QCOMPARE(canvas->getBackground().color(), QColor(Qt::white));
        QCOMPARE(canvas->showAllLayers(), 1);
        QVERIFY(canvas->isOnionPrevEnabled());
        QVERIFY(!canvas->isOnionNextEnabled());
        QVERIFY(!canvas->showThinLines());
        QVERIFY(canvas->usePressure());
        QVERIFY(!canvas->makeInvisible());
        QVERIFY(canvas->hasMouseTracking());
        QVERIFY(canvas->useFrameCache);
        QVERIFY(!canvas->shouldUpdateAll());
        QCOMPARE(canvas->pickTolerance, 7.0);
        // Before any selection the rectangle is empty, whereas deselectAll() leaves a 20 by 20
        // one, so its size does not tell whether a selection exists.
        QCOMPARE(canvas->selectionRect, QRectF(0, 0, 0, 0));
    }

    // The first host lives in an inner block so that it is destroyed before the second one starts.
    // The second then shows which values are read back from the settings.
    void displaySettingsAreStored()
    {
        {
            Host host;
            ScribbleArea* canvas = host.canvas();
            canvas->setCurveOpacity(30);
            // The store holds the complement of the argument: 30 is saved as 100 - 30 = 70, and
            // the next host turns 70 back into an opacity of 0.3. Reading the stored number as an
            // opacity would invert it.
            QCOMPARE(stored(QStringLiteral("curveOpacity")).toInt(), 70);
            canvas->setCurveSmoothing(40);
            QCOMPARE(canvas->getCurveSmoothing(), 2.0);
            canvas->setGradients(0);
            // Passing 0 leaves the reported mode alone. It stays at the default 2 here and at 3
            // after the next two calls, which rules out a fallback to the default.
            QCOMPARE(canvas->getGradientsMode(), 2);
            canvas->setGradients(3);
            canvas->setGradients(0);
            QCOMPARE(canvas->getGradientsMode(), 3);
            canvas->setAntialiasing(0);
            QCOMPARE(stored(QStringLiteral("antialiasing")).toString(), QStringLiteral("false"));
            // Any non-zero state counts as on: 2 is stored as the string "true", just as 1 is for
            // the high resolution position below.
            canvas->setShadows(2);
            QCOMPARE(stored(QStringLiteral("shadows")).toString(), QStringLiteral("true"));
            canvas->setHighResPosition(1);
            QCOMPARE(stored(QStringLiteral("highResPosition")).toString(), QStringLiteral("true"));
            canvas->setStyle(1);
            QCOMPARE(stored(QStringLiteral("style")).toString(), QStringLiteral("aqua"));
            canvas->setStyle(0);
            QCOMPARE(stored(QStringLiteral("style")).toString(), QStringLiteral("default"));
            canvas->setToolCursors(0);
            QCOMPARE(stored(QStringLiteral("toolCursors")).toBool(), false);
            canvas->setBackground(3);
            QCOMPARE(stored(QStringLiteral("background")).toString(), QStringLiteral("grey"));
            // An index without a background changes neither the stored name nor the brush, so grey
            // from the previous call remains.
            canvas->setBackground(9);
            QCOMPARE(stored(QStringLiteral("background")).toString(), QStringLiteral("grey"));
            QCOMPARE(canvas->getBackground().color(), QColor(Qt::lightGray));
        }
        Host next;
        QCOMPARE(next.canvas()->getCurveOpacity(), 0.3);
        QCOMPARE(next.canvas()->getCurveSmoothing(), 2.0);
        QVERIFY(!next.canvas()->isAntialiasingEnabled());
        QVERIFY(next.canvas()->isShadowsEnabled());
        QCOMPARE(next.canvas()->getGradientsMode(), 3);
        // A background chosen earlier is not restored at start.
        QCOMPARE(stored(QStringLiteral("background")).toString(), QStringLiteral("white"));
    }

    void backgroundBrushes()
    {
        // Names are matched with case: "Grey" is not recognised and falls back to white, while
        // "grey" gives light grey.
        QCOMPARE(ScribbleArea::getBackgroundBrush(QStringLiteral("Grey")).color(), QColor(Qt::white));
        QCOMPARE(ScribbleArea::getBackgroundBrush(QStringLiteral("grey")).color(), QColor(Qt::lightGray));
        const QImage checker = ScribbleArea::getBackgroundBrush(QStringLiteral("checkerboard")).texture().toImage();
        QCOMPARE(checker.size(), QSize(16, 16));
        // The three samples lie in the top left, top right and bottom right quarters of the 16 by
        // 16 tile. Diagonal quarters share a colour, which lets the tile repeat as a checkerboard.
        QCOMPARE(QColor(checker.pixel(2, 2)), QColor(220, 220, 220));
        QCOMPARE(QColor(checker.pixel(10, 2)), QColor(255, 255, 255));
        QCOMPARE(QColor(checker.pixel(12, 12)), QColor(220, 220, 220));
    }

    void toggles()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        QSignalSpy thin(canvas, &ScribbleArea::thinLinesChanged);
        QSignalSpy outlines(canvas, &ScribbleArea::outlinesChanged);
        QSignalSpy prev(canvas, &ScribbleArea::onionPrevChanged);
        canvas->toggleThinLines();
        canvas->toggleOutlines();
        canvas->toggleOnionPrev(false);
        // takeFirst() must not be called on an empty list, so these lines rely on each toggle
        // having emitted its signal during the call.
        QCOMPARE(thin.takeFirst().at(0).toBool(), true);
        QCOMPARE(outlines.takeFirst().at(0).toBool(), true);
        QCOMPARE(prev.takeFirst().at(0).toBool(), false);
        QVERIFY(canvas->showThinLines());
        QVERIFY(canvas->isOutlinesEnabled());

        // The mode starts at 1 and steps through three values, wrapping from 2 to 0, so three
        // toggles return to the start.
        QList<int> modes;
        for (int i = 0; i < 3; ++i) {
            canvas->toggleShowAllLayers();
            modes << canvas->showAllLayers();
        }
        QCOMPARE(modes, (QList<int>{2, 0, 1}));

        canvas->setAllDirty();
        QVERIFY(canvas->shouldUpdateAll());
        canvas->updateAllFrames();
        QVERIFY(!canvas->shouldUpdateAll());
    }

    // A change is recorded per key on the bitmap layer and on the image itself on the vector
    // layer. The modification signal and the editor's last modified layer are updated for the
    // camera layer too.
    void setModifiedReportsTheLayer()
    {
        Host host;
        host.bitmap()->addImageAtFrame(5);
        QSignalSpy modifications(host.canvas(), qOverload<int>(&ScribbleArea::modification));
        host.canvas()->setModified(0, 7);
        // The layer has keys at frames 1 and 5. Frame 7 has no key of its own and shows the one at
        // 5, so index 1 is marked and index 0, the key at frame 1, is not.
        QVERIFY(host.bitmap()->frameModified.at(1));
        QVERIFY(!host.bitmap()->frameModified.at(0));
        // Cleared first, so that the flag checked below can only have been raised by
        // setModified().
        host.vectorKey()->setModified(false);
        host.canvas()->setModified(1, 1);
        QVERIFY(host.vectorKey()->isModified());
        host.canvas()->setModified(2, 1);
        QCOMPARE(modifications.size(), 3);
        QCOMPARE(modifications.at(2).at(0).toInt(), 2);
        QCOMPARE(host.editor.lastModifiedLayer, 2);
    }

    void clearImage()
    {
        Host host;
        *host.bitmapKey() = BitmapImage(nullptr, QRect(0, 0, 8, 8), QColor(Qt::red));
        host.canvas()->clearImage();
        QCOMPARE(host.editor.backupList.last()->undoText, QStringLiteral("ClearImg"));
        // Clearing shrinks the image to an empty rectangle instead of keeping its 8 by 8 extent
        // filled with transparent pixels.
        QCOMPARE(host.bitmapKey()->boundaries, QRect(0, 0, 0, 0));
        QVERIFY(host.editor.object->modified);
        // The undo brings back the red square, which requires the backup to be taken before the
        // image is cleared.
        host.editor.undo();
        QCOMPARE(host.bitmapKey()->pixel(3, 3), QColor(Qt::red).rgba());

        host.editor.setCurrentLayer(1);
        addCurve(host.vectorKey(), QPointF(0, 0), QPointF(20, 0));
        // Stands in for a curve found under the cursor. Index 0 refers to nothing once the curves
        // are gone, so clearImage() has to empty this list as well.
        host.canvas()->closestCurves = {0};
        host.canvas()->clearImage();
        QCOMPARE(host.vectorKey()->curves.size(), 0);
        QVERIFY(host.canvas()->closestCurves.isEmpty());

        // A layer without a key at the current frame is left alone.
        host.editor.setCurrentLayer(2);
        host.canvas()->clearImage();
        QCOMPARE(host.editor.backupList.last()->undoText, QStringLiteral("ClearImg"));
    }

    void deleteSelection()
    {
        Host host;
        *host.bitmapKey() = BitmapImage(nullptr, QRect(0, 0, 20, 20), QColor(Qt::red));
        host.canvas()->deleteSelection();
        // Without an active selection the command returns without a backup, so the undo list gains
        // no step that does nothing.
        QCOMPARE(host.editor.backupList.size(), 0);

        host.canvas()->setSelection(QRectF(0, 0, 10, 10), true);
        host.canvas()->deleteSelection();
        QCOMPARE(host.editor.backupList.last()->undoText, QStringLiteral("DeleteSel"));
        QCOMPARE(host.bitmapKey()->pixel(5, 5), 0u);
        QCOMPARE(host.bitmapKey()->pixel(15, 15), QColor(Qt::red).rgba());
        // Deleting the content keeps the selection itself active, unlike leaving the move tool,
        // which ends it.
        QVERIFY(host.canvas()->selectionActive);

        host.editor.setCurrentLayer(1);
        addCurve(host.vectorKey(), QPointF(0, 0), QPointF(20, 0));
        addCurve(host.vectorKey(), QPointF(0, 50), QPointF(20, 50));
        // On a vector layer the selected flags of the curves decide what is deleted: one of the
        // two curves is flagged, and one remains.
        host.vectorKey()->setSelected(0, true);
        host.canvas()->deleteSelection();
        QCOMPARE(host.vectorKey()->curves.size(), 1);
    }

    // Canvas coordinates have their origin at the centre of the widget. At 400 by 300, pixel (200,
    // 150) is point (0, 0), and the steps below measure offsets from it.
    void viewOfTheCentredCanvas()
    {
        Host host;
        host.show(400, 300);
        ScribbleArea* canvas = host.canvas();
        QCOMPARE(canvas->getViewRect(), QRectF(-200, -150, 400, 300));
        QCOMPARE(canvas->getCentralPoint(), QPointF(0, 0));
        QCOMPARE(canvas->pixelToPoint(QPointF(200, 150)), QPointF(0, 0));
        QCOMPARE(canvas->pixelToPoint(QPointF(210, 150)), QPointF(10, 0));

        canvas->zoom();
        // One zoom step scales by 1.2: the pixel lies 60 from the centre and 60 / 1.2 = 50.
        QCOMPARE(canvas->pixelToPoint(QPointF(260, 150)), QPointF(50, 0));
        // Zooming out scales by 0.8, which is not the inverse of 1.2, so in followed by out leaves
        // 1.2 * 0.8 = 0.96. The two rotations cancel except for rounding, hence the tolerance
        // below instead of an exact comparison.
        canvas->zoom1();
        canvas->rotatecw();
        canvas->rotateacw();
        const QPointF back = canvas->pixelToPoint(QPointF(260, 150));
        QVERIFY(std::abs(back.x() - 60 / 0.96) < 1e-9 && std::abs(back.y()) < 1e-9);

        canvas->setMyView(QTransform::fromTranslate(10, 0));
        canvas->setView();
        // Moving the view 10 to the right brings the point at -10 to the middle of the widget, so
        // the sign is reversed.
        QCOMPARE(canvas->getCentralPoint(), QPointF(-10, 0));
        canvas->resetView();
        QCOMPARE(canvas->getMyView(), QTransform());
        // A reset clears the user's view but keeps the shift to the middle of the widget, half of
        // 400 by 300.
        QCOMPARE(canvas->getCentralView(), QTransform::fromTranslate(200, 150));

        // A camera layer frames the view.
        auto* camera = static_cast<LayerCamera*>(host.editor.object->getLayer(2));
        camera->loadImageAtFrame(1, QTransform::fromScale(2, 2));
        host.editor.setCurrentLayer(2);
        QCOMPARE(canvas->getView(), QTransform::fromScale(2, 2));
        // With the camera layer current the rectangle is a centred 640 by 480 frame. It follows
        // neither the widget's 400 by 300 nor the camera's scale of 2, although pixelToPoint()
        // does apply that scale: 20 / 2 = 10.
        QCOMPARE(canvas->getViewRect(), QRectF(-320, -240, 640, 480));
        QCOMPARE(canvas->pixelToPoint(QPointF(220, 150)), QPointF(10, 0));

        // Without a current layer the view is the identity.
        host.editor.setCurrentLayer(5);
        QCOMPARE(canvas->getView(), QTransform());
    }

    // Radii and widths divide by this: never negative for a mirrored view,
    // never unbounded for a quarter turn.
    void viewScale_data()
    {
        QTest::addColumn<QTransform>("view");
        QTest::addColumn<double>("scale");
        QTest::newRow("identity") << QTransform() << 1.0;
        QTest::newRow("zoom 2") << QTransform::fromScale(2, 2) << 2.0;
        // The horizontal factor is -2, but the result must be the size of the scale, 2.
        QTest::newRow("mirrored") << QTransform(-2, 0, 0, 2, 0, 0) << 2.0;
        // After a quarter turn the diagonal entries of the matrix are zero, so the scale of 3
        // cannot be read from them alone.
        QTest::newRow("quarter turn") << QTransform().rotate(90).scale(3, 3) << 3.0;
        // A matrix that collapses everything to one point falls back to 1, so dividing by the
        // scale stays possible. The shift of 5 plays no part.
        QTest::newRow("degenerate") << QTransform(0, 0, 0, 0, 5, 5) << 1.0;
    }

    void viewScale()
    {
        QFETCH(QTransform, view);
        QFETCH(double, scale);
        Host host;
        host.canvas()->setMyView(view);
        host.canvas()->setView();
        QVERIFY(std::abs(host.canvas()->getViewScale() - scale) < 1e-9);
        QVERIFY(std::abs(host.canvas()->getTempViewScale() - scale) < 1e-9);
    }

    void setViewReachesTheVectorLayers()
    {
        Host host;
        host.vectorKey()->setModified(false);
        host.canvas()->setView(QTransform::fromScale(3, 3));
        // QTransform applies the left factor first: points are scaled by the view and then shifted
        // to the middle of the widget. Swapping the factors would scale the shift too.
        QCOMPARE(host.vector()->view, QTransform::fromScale(3, 3) * host.canvas()->getCentralView());
        // The new view also marks the vector key as modified, even though its curves have not
        // changed.
        QVERIFY(host.vectorKey()->isModified());
    }

    void selection()
    {
        Host host;
        host.show(400, 300);
        ScribbleArea* canvas = host.canvas();
        canvas->selectAll();
        QVERIFY(canvas->selectionActive);
        // On a bitmap layer the selection covers the visible area with a small margin: from -202
        // to 201 across, where the view runs from -200 to 200.
        QCOMPARE(canvas->selectionRect, QRectF(-202, -152, 403, 303));
        QCOMPARE(canvas->tempTransformedSelectionRect, canvas->selectionRect);
        canvas->deselectAll();
        QVERIFY(!canvas->selectionActive);
        // Deselecting leaves a 20 by 20 placeholder in both rectangles, so code must test
        // selectionActive and not whether the rectangle is empty.
        QCOMPARE(canvas->selectionRect, QRectF(10, 10, 20, 20));
        QCOMPARE(canvas->transformedSelectionRect, QRectF(10, 10, 20, 20));

        host.editor.setCurrentLayer(1);
        addCurve(host.vectorKey(), QPointF(0, 0), QPointF(20, 10));
        // Nothing selected: no selection is left to take the arrow keys.
        canvas->calculateSelectionRect();
        QVERIFY(!canvas->selectionActive);
        QCOMPARE(canvas->selectionRect, QRectF(0, 0, 0, 0));
        // On a vector layer selecting everything flags the curves, and the rectangle comes from
        // the key and not from the view. deselectAll() must therefore clear those flags too.
        canvas->selectAll();
        QVERIFY(host.vectorKey()->isSelected(0));
        QCOMPARE(canvas->selectionRect, host.vectorKey()->getSelectionRect());
        QVERIFY(canvas->selectionRect.width() > 0);
        canvas->deselectAll();
        QVERIFY(!host.vectorKey()->isSelected(0));
    }

    // The transformation maps selectionRect onto the temporary rectangle, scaling each axis by the
    // ratio of the sizes. The width goes from 10 to 20 and the left edge from 0 to 10, so x = 10
    // lands at 10 + 10 * 2 = 30, while y is unchanged.
    void selectionTransformation()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        canvas->setSelection(QRectF(0, 0, 10, 10), true);
        canvas->tempTransformedSelectionRect = QRectF(10, 0, 20, 10);
        canvas->calculateSelectionTransformation();
        QCOMPARE(canvas->selectionTransformation.map(QPointF(0, 0)), QPointF(10, 0));
        QCOMPARE(canvas->selectionTransformation.map(QPointF(10, 10)), QPointF(30, 10));
        // A selection without width scales by 1 across.
        canvas->setSelection(QRectF(5, 0, 0, 10), true);
        canvas->tempTransformedSelectionRect = QRectF(7, 0, 0, 20);
        canvas->calculateSelectionTransformation();
        // The zero width would give 0 / 0 across, so that axis just shifts from 5 to 7. The height
        // still scales by 20 / 10, taking y = 10 to 20.
        QCOMPARE(canvas->selectionTransformation.map(QPointF(5, 0)), QPointF(7, 0));
        QCOMPARE(canvas->selectionTransformation.map(QPointF(5, 10)), QPointF(7, 20));
    }

    void paintTransformedSelectionScalesAndMoves()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        *host.bitmapKey() = BitmapImage(nullptr, QRect(0, 0, 10, 10), QColor(Qt::blue));
        canvas->setSelection(QRectF(0, 0, 10, 10), true);
        // The target is twice the size and 20 lower, so the pixel at (15, 35) checked below takes
        // its blue from near (7.5, 7.5) in the source.
        canvas->transformedSelectionRect = QRectF(0, 20, 20, 20);
        // Lowered by hand, so that the checks below depend on the commit and not on earlier
        // changes to the document.
        host.editor.object->modified = false;
        // On the camera layer the commit does nothing.
        host.editor.setCurrentLayer(2);
        QSignalSpy modifications(canvas, qOverload<int>(&ScribbleArea::modification));
        canvas->paintTransformedSelection();
        QCOMPARE(modifications.size(), 0);
        QVERIFY(!host.editor.object->modified);
        host.editor.setCurrentLayer(0);
        canvas->setSelection(QRectF(0, 0, 10, 10), true);
        canvas->transformedSelectionRect = QRectF(0, 20, 20, 20);
        canvas->paintTransformedSelection();
        QCOMPARE(host.bitmapKey()->pixel(5, 5), 0u);
        QCOMPARE(host.bitmapKey()->pixel(15, 35), QColor(Qt::blue).rgba());
        QVERIFY(host.editor.object->modified);

        // Vector: the frame commits its pending transformation.
        host.editor.setCurrentLayer(1);
        addCurve(host.vectorKey(), QPointF(0, 0), QPointF(20, 0));
        host.vectorKey()->selectAll();
        // Before any paint has handed it to the frame.
        canvas->selectionTransformation = QTransform::fromTranslate(0, 5);
        canvas->paintTransformedSelection();
        // Vertex -1 is the start point of the curve, so (0, 0) moved by the pending shift of 5
        // gives (0, 5).
        QCOMPARE(host.vectorKey()->getVertex(0, -1), QPointF(0, 5));
        // The transformation returns to the identity once committed. If it stayed, the next commit
        // would move the curves by 5 again.
        QCOMPARE(canvas->selectionTransformation, QTransform());
    }
};

// The class uses Q_OBJECT inside a source file, so the code moc generates has to be included
// below, after the full class definition.
TARVIK_GUI_TEST_MAIN(TestScribbleArea)
#include "tst_scribblearea.moc"
