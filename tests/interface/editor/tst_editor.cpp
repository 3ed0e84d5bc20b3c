/*
 * Builds an Editor with a null parent and checks its fields, its canvas and the signals it sends.
 * The settings are reset before each slot and each data row, so a stored value must be written in
 * the slot itself, before the Editor whose constructor reads it. Slots that need a document bind
 * one from guitest::newDocument(), whose layers run from a bitmap at 0 to a camera at 2. Spies and
 * PropertyLog record only once attached, so they come before the calls they watch.
 */
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "basetool.h"
#include "editor.h"
#include "guitestutil.h"
#include "layer.h"
#include "layerbitmap.h"
#include "object.h"
#include "scribblearea.h"

// The Editor as a hub: its settings, its document binding and the signals it
// relays, hosted without a main window.
class TestEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        // QSignalSpy keeps arguments as QVariant, so ToolType has to be a registered meta type
        // before setToolAnnouncesTheTool reads it back from changeTool.
        qRegisterMetaType<ToolType>();
    }

    void init() { guitest::resetSettings(); }

    // The store is inspected after the constructor has run, which separates the defaults written
    // back (autosaveNumber, fps, the onion opacities) from autosave, whose false stays unwritten.
    void defaultsOnAStoreWithoutKeys()
    {
        Editor editor(nullptr);
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        QCOMPARE(editor.autosave, false);
        QVERIFY(!settings.contains(QStringLiteral("autosave")));
        QCOMPARE(editor.autosaveNumber, 20);
        QCOMPARE(settings.value(QStringLiteral("autosaveNumber")).toInt(), 20);
        QCOMPARE(editor.fps, 12);
        QCOMPARE(settings.value(QStringLiteral("fps")).toInt(), 12);
        QCOMPARE(editor.getOnionLayer1Opacity(), 50);
        QCOMPARE(editor.getOnionLayer2Opacity(), 0);
        QCOMPARE(editor.getOnionLayer3Opacity(), 0);
        QCOMPARE(settings.value(QStringLiteral("onionLayer1Opacity")).toInt(), 50);
        // A missing key would also read as 0, the expected opacity, so presence is checked instead
        // of the value.
        QVERIFY(settings.contains(QStringLiteral("onionLayer3Opacity")));

        // 1000 / 12 is 83.3, cut to whole milliseconds.
        QCOMPARE(editor.timer->interval(), 83);
        QVERIFY(!editor.timer->isActive());
        QCOMPARE(editor.frameList, QList<int>{1});
        QCOMPARE(editor.currentFrame, 1);
        QCOMPARE(editor.currentLayer, 0);
        QCOMPARE(editor.currentColour, QColor(Qt::black));
        QCOMPARE(editor.backupIndex, -1);
        QVERIFY(!editor.playing);
        QVERIFY(editor.getScribbleArea());
        QVERIFY(editor.toolSet);
        QCOMPARE(editor.getScribbleArea()->currentTool()->type(), PENCIL);
        QCOMPARE(editor.getTimeLine(), nullptr);
        QVERIFY(!editor.getCurrentLayer());
    }

    // Each row stores one key and lists all three resulting values, the untouched ones at their
    // defaults 20, 12 and 50. storedAfter shows whether the constructor rewrote the key: a 0 for
    // autosaveNumber or fps is replaced in the store too, while an fps of 75 is held to 50 in the
    // Editor and stays 75 in the store.
    void storedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("autosaveNumber");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("opacity1");
        QTest::addColumn<QVariant>("storedAfter");

        QTest::newRow("autosave number 0 becomes 20") << "autosaveNumber" << QVariant(0) << 20 << 12 << 50 << QVariant(20);
        QTest::newRow("autosave number kept") << "autosaveNumber" << QVariant(7) << 7 << 12 << 50 << QVariant(7);
        QTest::newRow("fps 0 becomes 12") << "fps" << QVariant(0) << 20 << 12 << 50 << QVariant(12);
        QTest::newRow("fps 24") << "fps" << QVariant(24) << 20 << 24 << 50 << QVariant(24);
        QTest::newRow("fps above the box is held to 50") << "fps" << QVariant(75) << 20 << 50 << 50 << QVariant(75);
        QTest::newRow("negative fps is held to 1") << "fps" << QVariant(-3) << 20 << 1 << 50 << QVariant(-3);
        // Unlike the other two keys, 0 is a valid opacity here, so it must not be mistaken for a
        // missing value and turned into 50.
        QTest::newRow("opacity 0 stays 0") << "onionLayer1Opacity" << QVariant(0) << 20 << 12 << 0 << QVariant(0);
    }

    void storedValues()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(int, autosaveNumber);
        QFETCH(int, fps);
        QFETCH(int, opacity1);
        QFETCH(QVariant, storedAfter);
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue(key, stored);

        Editor editor(nullptr);
        QCOMPARE(editor.autosaveNumber, autosaveNumber);
        QCOMPARE(editor.fps, fps);
        // Follows the held rate, not the stored one: the row storing 75 expects 1000 / 50 = 20,
        // the row storing 24 expects 41.
        QCOMPARE(editor.timer->interval(), 1000 / fps);
        QCOMPARE(editor.getOnionLayer1Opacity(), opacity1);
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(key).toInt(),
                 storedAfter.toInt());
    }

    // Text-based settings files hand booleans back as strings, so the constructor has to accept
    // "true" as well as a real bool.
    void autosaveStoredAsText()
    {
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue(QStringLiteral("autosave"), QStringLiteral("true"));
        Editor editor(nullptr);
        QVERIFY(editor.autosave);
    }

    // Binding the same document again, or null, must change nothing; binding a different one
    // starts over at layer 0, frame 1 and a list of just frame 1. The odd values set first make an
    // unwanted reset visible.
    void setObjectRules()
    {
        Editor editor(nullptr);
        Object* first = guitest::newDocument();
        editor.setObject(first);
        QCOMPARE(editor.object, first);
        editor.currentLayer = 2;
        editor.currentFrame = 7;
        editor.addFrame(5);

        editor.setObject(first);
        editor.setObject(nullptr);
        QCOMPARE(editor.object, first);
        QCOMPARE(editor.currentLayer, 2);
        QCOMPARE(editor.currentFrame, 7);
        QCOMPARE(editor.frameList, (QList<int>{1, 5}));

        Object* second = guitest::newDocument();
        editor.setObject(second);
        QCOMPARE(editor.currentLayer, 0);
        QCOMPARE(editor.currentFrame, 1);
        QCOMPARE(editor.frameList, QList<int>{1});

        // The replaced document no longer feeds the key-frame list.
        static_cast<LayerImage*>(first->getLayer(0))->addImageAtFrame(9);
        QCOMPARE(editor.frameList, QList<int>{1});
        // The same call on the bound document does reach the list, so the unchanged list above
        // comes from the broken link and not from a silent addImageAtFrame().
        static_cast<LayerImage*>(second->getLayer(0))->addImageAtFrame(9);
        QCOMPARE(editor.frameList, (QList<int>{1, 9}));
        // setObject() leaves the replaced document alive, as its use above requires, so the test
        // frees it.
        delete first;
    }

    void resetUI()
    {
        Editor editor(nullptr);
        Object* object = guitest::newDocument();
        static_cast<LayerImage*>(object->getLayer(1))->addImageAtFrame(8);
        editor.setObject(object);
        editor.backup(0, 1, QStringLiteral("Pencil"));
        QCOMPARE(editor.backupList.size(), 1);
        editor.currentFrame = 4;

        editor.resetUI();
        QCOMPARE(editor.currentFrame, 1);
        QCOMPARE(editor.backupList.size(), 0);
        QCOMPARE(editor.backupIndex, -1);
        QCOMPARE(editor.lastModifiedFrame, -1);
        QCOMPARE(editor.maxFrame, 0);
        // resetUI() sets maxFrame to 0 without looking at the layers; this call is what finds the
        // key at frame 8 on layer 1.
        editor.updateMaxFrame();
        QCOMPARE(editor.maxFrame, 8);
    }

    // A document's stored editing position may name no layer or frame 0.
    void updateObjectHoldsTheEditingPositionInRange()
    {
        Editor editor(nullptr);
        editor.setObject(guitest::newDocument());
        // The fields are written directly, past any setter, so updateObject() alone has to correct
        // them. With layers 0 to 2, layer 7 becomes 2 and -3 becomes 0; frame -4 becomes 1; fps 0
        // becomes 1 and 90 becomes 50, and the timer interval follows.
        editor.currentLayer = 7;
        editor.currentFrame = -4;
        editor.fps = 0;
        editor.updateObject();
        QCOMPARE(editor.currentLayer, 2);
        QCOMPARE(editor.currentFrame, 1);
        QCOMPARE(editor.fps, 1);
        QCOMPARE(editor.timer->interval(), 1000);

        editor.currentLayer = -3;
        editor.fps = 90;
        editor.updateObject();
        QCOMPARE(editor.currentLayer, 0);
        QCOMPARE(editor.fps, 50);
        QCOMPARE(editor.timer->interval(), 20);
    }

    // The rate is held to 1 to 50 and the interval is 1000 / rate in whole milliseconds, so 7
    // gives 142. A 0 passed here becomes 1, whereas a stored 0 makes the constructor fall back to
    // 12.
    void changeFpsHoldsTheRate_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("interval");
        QTest::newRow("0") << 0 << 1 << 1000;
        QTest::newRow("-5") << -5 << 1 << 1000;
        QTest::newRow("7") << 7 << 7 << 142;
        QTest::newRow("25") << 25 << 25 << 40;
        QTest::newRow("50") << 50 << 50 << 20;
        QTest::newRow("75") << 75 << 50 << 20;
    }

    void changeFpsHoldsTheRate()
    {
        QFETCH(int, fps);
        QFETCH(int, held);
        QFETCH(int, interval);
        Editor editor(nullptr);
        editor.changeFps(fps);
        QCOMPARE(editor.fps, held);
        QCOMPARE(editor.timer->interval(), interval);
        // The setting keeps what the constructor found.
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(QStringLiteral("fps")).toInt(), 12);
    }

    // Both toggles flip the one flag, so mirroring both ways leaves it false although the view has
    // -1 on both axes. The flag therefore says whether the two mirrors differ, not whether the
    // view is mirrored. The last toggle gives resetView() something to clear.
    void mirrorsShareTheDocumentsFlag()
    {
        Editor editor(nullptr);
        editor.setObject(guitest::newDocument());
        editor.toggleMirror();
        QVERIFY(editor.object->mirror);
        editor.toggleMirrorV();
        QVERIFY(!editor.object->mirror);
        QCOMPARE(editor.getScribbleArea()->getMyView(), QTransform(-1, 0, 0, -1, 0, 0));
        editor.toggleMirror();
        editor.resetView();
        QVERIFY(!editor.object->mirror);
        QCOMPARE(editor.getScribbleArea()->getMyView(), QTransform());
    }

    // The argument is added to the current layer, 0 here. An offset that leaves the range 0 to 2
    // gives null, and so does an Editor with no document.
    void currentLayerWithOffset()
    {
        Editor editor(nullptr);
        QVERIFY(!editor.getCurrentLayer(0));
        editor.setObject(guitest::newDocument());
        QCOMPARE(editor.getCurrentLayer()->type, int(Layer::BITMAP));
        QVERIFY(!editor.getCurrentLayer(-1));
        QCOMPARE(editor.getCurrentLayer(2)->type, int(Layer::CAMERA));
        QVERIFY(!editor.getCurrentLayer(3));
    }

    // Relaying runs both ways: canvas toggles come out as Editor signals, while the Editor's own
    // toggleOnionPrev and toggleOnionNext signals drive the canvas and come back as the matching
    // changed signals.
    void displayStateIsRelayed()
    {
        Editor editor(nullptr);
        editor.setObject(guitest::newDocument());
        ScribbleArea* canvas = editor.getScribbleArea();
        QSignalSpy thin(&editor, &Editor::changeThinLinesButton);
        QSignalSpy outlines(&editor, &Editor::changeOutlinesButton);
        QSignalSpy prev(&editor, &Editor::onionPrevChanged);
        QSignalSpy next(&editor, &Editor::onionNextChanged);

        canvas->toggleThinLines();
        canvas->toggleOutlines();
        // The second toggle shows that the signal carries the new state, false, and not a constant
        // true.
        canvas->toggleOutlines();
        emit editor.toggleOnionPrev(false);
        emit editor.toggleOnionNext(true);

        QCOMPARE(thin.size(), 1);
        QCOMPARE(thin.at(0).at(0).toBool(), true);
        QCOMPARE(outlines.size(), 2);
        QCOMPARE(outlines.at(1).at(0).toBool(), false);
        QCOMPARE(prev.size(), 1);
        QCOMPARE(prev.at(0).at(0).toBool(), false);
        QVERIFY(!canvas->isOnionPrevEnabled());
        QCOMPARE(next.at(0).at(0).toBool(), true);
        QVERIFY(canvas->isOnionNextEnabled());

        emit editor.selectAll();
        QVERIFY(canvas->selectionActive);
    }

    // Three toggles lead from 1 back to 1, so the mode is a cycle of three and not an on/off
    // switch.
    void showAllLayersMode()
    {
        Editor editor(nullptr);
        QCOMPARE(editor.allLayers(), 1);
        editor.toggleShowAllLayers();
        QCOMPARE(editor.allLayers(), 2);
        editor.toggleShowAllLayers();
        editor.toggleShowAllLayers();
        QCOMPARE(editor.allLayers(), 1);
    }

    // -1 leaves the canvas switch as it was, tried once from on (invisibility) and once from off
    // (pressure), so neither state can pass by being a default. The signal is still sent for -1,
    // as the log shows.
    void switchSettersLeaveTheCanvasAloneForMinusOne()
    {
        Editor editor(nullptr);
        ScribbleArea* canvas = editor.getScribbleArea();
        guitest::PropertyLog log(&editor);
        editor.setInvisibility(2);
        QVERIFY(canvas->makeInvisible());
        editor.setInvisibility(-1);
        QVERIFY(canvas->makeInvisible());
        editor.setInvisibility(0);
        QVERIFY(!canvas->makeInvisible());
        editor.setPressure(0);
        QVERIFY(!canvas->usePressure());
        editor.setPressure(-1);
        QVERIFY(!canvas->usePressure());
        editor.setFollowContour(1);
        QVERIFY(canvas->isFollowContourEnabled());
        QCOMPARE(log.take(), (QStringList{"invisibility 2", "invisibility -1", "invisibility 0",
                                          "pressure 0", "pressure -1", "followContour 1"}));
    }

    // A width of -1 still reaches the canvas: the pencil takes it, the
    // select tool has no width and stores nothing.
    void widthAlwaysReachesTheCanvas()
    {
        Editor editor(nullptr);
        guitest::PropertyLog log(&editor);
        editor.setWidth(-1);
        QCOMPARE(editor.getScribbleArea()->getTool(PENCIL)->properties.width, -1.0);
        editor.setTool(SELECT);
        editor.setWidth(5);
        // The 5 must not spill over to the pencil that was current before, though the Editor still
        // announces it.
        QCOMPARE(editor.getScribbleArea()->getTool(PENCIL)->properties.width, -1.0);
        QCOMPARE(log.take(), (QStringList{"width -1", "width 5"}));
    }

    // The whole log is compared, so the test fixes the order of the announcements as well as their
    // values, and a -1 is announced like any other value.
    void toolPropertiesInOrder()
    {
        Editor editor(nullptr);
        guitest::PropertyLog log(&editor);
        Properties properties;
        properties.width = 3;
        properties.feather = 4;
        properties.pressure = 1;
        properties.preserveAlpha = 0;
        properties.invisibility = -1;
        editor.setToolProperties(properties);
        QCOMPARE(log.take(), (QStringList{"width 3", "feather 4", "pressure 1", "preserveAlpha 0",
                                          "invisibility -1"}));
    }

    // A negative number is ignored without a signal. A valid one is looked up in the document's
    // palette, and the colour found goes to the signal and currentColour while the number itself
    // goes to the pencil.
    void vectorColourNumber()
    {
        Editor editor(nullptr);
        editor.setObject(guitest::newDocument());
        QSignalSpy colours(&editor, &Editor::penColorValueChange);
        editor.selectVectorColourNumber(-1);
        QCOMPARE(colours.size(), 0);
        editor.selectVectorColourNumber(4);
        QCOMPARE(colours.size(), 1);
        const QColor entry = editor.object->getColour(4).colour;
        QCOMPARE(colours.at(0).at(0).value<QColor>(), entry);
        QCOMPARE(editor.currentColour, entry);
        QCOMPARE(editor.getScribbleArea()->getTool(PENCIL)->properties.colourNumber, 4);

        editor.setBitmapColour(QColor(10, 20, 30));
        QCOMPARE(editor.currentColour, QColor(10, 20, 30));
        QCOMPARE(colours.size(), 2);
    }

    void setToolAnnouncesTheTool()
    {
        Editor editor(nullptr);
        QSignalSpy tools(&editor, &Editor::changeTool);
        editor.setTool(BRUSH);
        QCOMPARE(editor.getScribbleArea()->currentTool()->type(), BRUSH);
        QCOMPARE(tools.size(), 1);
        QCOMPARE(tools.at(0).at(0).value<ToolType>(), BRUSH);
    }
};

TARVIK_GUI_TEST_MAIN(TestEditor)
#include "tst_editor.moc"
