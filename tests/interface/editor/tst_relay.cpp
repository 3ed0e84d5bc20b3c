/*
 * Drives an Editor directly and checks where a changed option, colour number or preference ends
 * up. Most tests build a Host, choose a layer and a tool, call one Editor method, then compare
 * tool properties, stored settings, strokes and the modified flag. An Editor reads the settings
 * when it is constructed and writes them when an option changes, so init() resets them before
 * every test and data row. The last test goes through a MainWindow2 instead and works its widgets,
 * so that the connections are covered as well.
 */
#include <QCheckBox>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "backupvectorelement.h"
#include "basetool.h"
#include "beziercurve.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "mainwindow2.h"
#include "object.h"
#include "scribblearea.h"
#include "spinslider.h"
#include "timeline.h"
#include "tooloptiondockwidget.h"
#include "vectorimage.h"

// The appliers (tool, settings, selected strokes, modified flag), the colour
// slots, the preference slots, palette entry removal across every copy of the
// document's colour numbers, and the dock and timeline wiring to the Editor.
class TestRelay : public QObject
{
    Q_OBJECT

    // A vector key at frame 1 with strokes of colours 2, 3 and 5, strokes 0
    // and 2 selected, and an area of colour 4 on stroke 0, selected.
    struct Host
    {
        // The modified flag is cleared last, so that building the fixture does not count as a
        // change. The clearing has to stay after any step added here.
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
            for (int colour : {2, 3, 5}) {
                // The colour number doubles as the height of both end points, so the strokes do
                // not coincide: colour 2 runs from (0, 2) to (60, 2), colour 5 from (0, 5) to (60,
                // 5).
                BezierCurve curve(QList<QPointF>{QPointF(0, colour), QPointF(30, 10), QPointF(60, colour)});
                curve.setColourNumber(colour);
                // Width 1 is the baseline that the width test expects the unselected stroke to
                // keep.
                curve.setWidth(1);
                image()->curves.append(curve);
            }
            // The area names its outline by curve index and vertex index, all on curve 0, so it
            // depends on stroke 0 staying first in the list.
            image()->areas.append(BezierArea({VertexRef(0, -1), VertexRef(0, 0), VertexRef(0, 1)}, 4));
            image()->setSelected(0, true);
            image()->setSelected(2, true);
            image()->setAreaSelected(0, true);
            editor.object->modified = false;
        }
        LayerVector* vector() const { return static_cast<LayerVector*>(editor.object->getLayer(1)); }
        // Looked up anew on each call, so a check reads the key the document holds now.
        VectorImage* image() const { return vector()->getVectorImageAtFrame(1); }
        BaseTool* tool(ToolType type) const { return editor.getScribbleArea()->getTool(type); }
        // Lists the numbers in stroke order, so a position in the result is a stroke index. A new
        // Host gives {2, 3, 5}.
        QList<int> colours() const
        {
            QList<int> numbers;
            for (const BezierCurve& curve : image()->curves)
                numbers << curve.getColourNumber();
            return numbers;
        }
        void onVectorLayer(ToolType type)
        {
            editor.setCurrentLayer(1);
            editor.setTool(type);
        }

        // Held by value, so each test ends with its Editor destroyed. The constructor reads the
        // settings, which is why they must be reset before a Host is made.
        Editor editor{nullptr};
    };

    static QVariant setting(const char* key)
    {
        // QSettings objects of the same organisation and application share their data within a
        // process, so this new one sees what the Editor has just written without a sync.
        return QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(QLatin1String(key));
    }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        qRegisterMetaType<ToolType>();
    }
    void init() { guitest::resetSettings(); }

    void widthReachesToolSettingsAndSelection()
    {
        Host host;
        host.onVectorLayer(PEN);
        // Created after the layer and tool are chosen, so it holds only what the call under test
        // emits.
        guitest::PropertyLog log(&host.editor);
        host.editor.applyWidth(7.5);
        // Comparing the whole list also catches a second or an unrelated emission.
        QCOMPARE(log.take(), QStringList{"width 7.5"});
        QCOMPARE(host.tool(PEN)->properties.width, 7.5);
        QCOMPARE(setting("penWidth").toDouble(), 7.5);
        // Strokes 0 and 2 are selected and take 7.5. Stroke 1 lies between them and has to keep
        // its 1.0.
        QCOMPARE(host.image()->curves.at(0).getWidth(), 7.5);
        QCOMPARE(host.image()->curves.at(1).getWidth(), 1.0);
        QCOMPARE(host.image()->curves.at(2).getWidth(), 7.5);
        QVERIFY(host.editor.object->modified);
        // The flags go by position in the layer, not by frame number: the key at frame 1 is entry
        // 0.
        QVERIFY(host.vector()->frameModified.at(0));
        // No undo step.
        QVERIFY(host.editor.backupList.isEmpty());
    }

    void featherReachesToolSettingsAndSelection()
    {
        Host host;
        host.onVectorLayer(PENCIL);
        host.editor.applyFeather(12);
        QCOMPARE(host.tool(PENCIL)->properties.feather, 12.0);
        QCOMPARE(setting("pencilFeather").toDouble(), 12.0);
        QCOMPARE(host.image()->curves.at(0).getFeather(), 12.0);
        // Host sets no feather, so the unselected stroke is only checked not to have taken the 12.
        QCOMPARE(host.image()->curves.at(1).getFeather() == 12.0, false);
        QVERIFY(host.editor.object->modified);
    }

    void switchesReachTheSelection()
    {
        Host host;
        host.onVectorLayer(PEN);
        guitest::PropertyLog log(&host.editor);
        host.editor.applyInvisibility(true);
        host.editor.applyPressure(false);
        // Switches are logged as 1 and 0, in the order of the calls.
        QCOMPARE(log.take(), (QStringList{"invisibility 1", "pressure 0"}));
        QCOMPARE(host.tool(PEN)->properties.invisibility, 1);
        QCOMPARE(host.tool(PEN)->properties.pressure, 0);
        QVERIFY(host.image()->curves.at(0).isInvisible());
        QVERIFY(!host.image()->curves.at(1).isInvisible());
        // On a stroke the pressure option is its variable width, so pressure off must clear it on
        // the selected stroke 2.
        QVERIFY(!host.image()->curves.at(2).getVariableWidth());
        QVERIFY(host.editor.object->modified);
    }

    // Where the document does not change it is not marked.
    void unchangedDocumentsStayUnmarked_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<bool>("selection");
        // Chooses the call in the switch below: 0 is width, 1 preserve alpha, 2 colour, and 3
        // falls to the default, follow contour.
        QTest::addColumn<int>("applier");
        // The strokes on layer 1 are still selected here, but layer 0 is current, so the width
        // must not reach them.
        QTest::newRow("bitmap layer") << 0 << true << 0;
        QTest::newRow("no selection") << 1 << false << 0;
        QTest::newRow("no selection, colour") << 1 << false << 2;
        // This row and the next keep the selection on the vector layer: the two options belong to
        // the tool or the canvas, so even selected strokes give no reason to mark the document.
        QTest::newRow("preserve alpha") << 1 << true << 1;
        QTest::newRow("follow contour") << 1 << true << 3;
    }

    void unchangedDocumentsStayUnmarked()
    {
        QFETCH(int, layer);
        QFETCH(bool, selection);
        QFETCH(int, applier);
        Host host;
        host.editor.setCurrentLayer(layer);
        host.editor.setTool(BRUSH);
        if (!selection)
            host.image()->deselectAll();
        // A QList copy shares its data until one side is written, so later edits to the image
        // leave these values as they were.
        const QList<BezierCurve> before = host.image()->curves;
        switch (applier) {
        case 0: host.editor.applyWidth(9); break;
        case 1: host.editor.applyPreserveAlpha(true); break;
        case 2: host.editor.selectAndApplyColour(7); break;
        default: host.editor.applyFollowContour(true); break;
        }
        QVERIFY(!host.editor.object->modified);
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(host.image()->curves.at(i).getWidth(), before.at(i).getWidth());
            QCOMPARE(host.image()->curves.at(i).getColourNumber(), before.at(i).getColourNumber());
        }
        // An unmarked document would also result from a call that did nothing, so these two rows
        // also check that the option arrived where it belongs.
        if (applier == 1)
            QCOMPARE(host.tool(BRUSH)->properties.preserveAlpha, 1);
        if (applier == 3)
            QVERIFY(host.editor.getScribbleArea()->isFollowContourEnabled());
    }

    void colourReachesToolAndSelection()
    {
        Host host;
        host.onVectorLayer(PENCIL);
        // The spy starts after the tool is chosen, so its count covers the colour calls alone.
        QSignalSpy colours(&host.editor, &Editor::penColorValueChange);
        host.editor.selectAndApplyColour(7);
        const QColor entry = host.editor.object->getColour(7).colour;
        QCOMPARE(host.tool(PENCIL)->properties.colourNumber, 7);
        QCOMPARE(host.editor.currentColour, entry);
        QCOMPARE(colours.size(), 1);
        QCOMPARE(colours.at(0).at(0).value<QColor>(), entry);
        // From {2, 3, 5} only the selected strokes 0 and 2 change. The selected area goes from 4
        // to 7 with them.
        QCOMPARE(host.colours(), (QList<int>{7, 3, 7}));
        QCOMPARE(host.image()->areas.at(0).getColourNumber(), 7);
        QVERIFY(host.editor.object->modified);

        // A negative number names no entry: the signal count stays at 1 and the strokes keep their
        // colours.
        host.editor.selectAndApplyColour(-1);
        QCOMPARE(colours.size(), 1);
        QCOMPARE(host.colours(), (QList<int>{7, 3, 7}));
    }

    void frontColour()
    {
        Host host;
        host.editor.setTool(PENCIL);
        // Each of these calls has one unusable half, an invalid colour and then a negative number.
        // Either is enough for the tool to keep its 0.
        host.editor.setFrontColour(3, QColor());
        host.editor.setFrontColour(-1, Qt::red);
        QCOMPARE(host.tool(PENCIL)->properties.colourNumber, 0);
        QVERIFY(!host.editor.object->modified);

        // While layer 1 is not yet current, the number goes to the tool and the document stays
        // unmarked. The same kind of call on the vector layer below also marks it and counts one
        // modification.
        host.editor.setFrontColour(3, Qt::red);
        QCOMPARE(host.tool(PENCIL)->properties.colourNumber, 3);
        QVERIFY(!host.editor.object->modified);
        QCOMPARE(host.editor.modificationCount, 0);

        host.editor.setCurrentLayer(1);
        host.editor.setFrontColour(4, Qt::red);
        QCOMPARE(host.tool(PENCIL)->properties.colourNumber, 4);
        QVERIFY(host.editor.object->modified);
        QCOMPARE(host.editor.modificationCount, 1);
    }

    void preferences_data()
    {
        // Chooses the setter in the switch below: 0 is autosave, 1 its number, and 2 to 4 are the
        // three onion layer opacities.
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        // The value is a check state, 2 for Qt::Checked and 0 for Qt::Unchecked, while the setting
        // is kept as the text "true" or "false".
        QTest::newRow("autosave on") << 0 << 2 << "autosave" << QVariant("true");
        QTest::newRow("autosave off") << 0 << 0 << "autosave" << QVariant("false");
        // Zero is the telling case: the running Editor keeps and stores it, but a new Editor
        // starts with 20.
        QTest::newRow("autosave number") << 1 << 0 << "autosaveNumber" << QVariant(0);
        QTest::newRow("onion 1") << 2 << 30 << "onionLayer1Opacity" << QVariant(30);
        QTest::newRow("onion 2") << 3 << 40 << "onionLayer2Opacity" << QVariant(40);
        QTest::newRow("onion 3") << 4 << 50 << "onionLayer3Opacity" << QVariant(50);
    }

    void preferences()
    {
        QFETCH(int, slot);
        QFETCH(int, value);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        Editor editor(nullptr);
        switch (slot) {
        case 0:
            editor.changeAutosave(value);
            QCOMPARE(editor.autosave, value != 0);
            break;
        case 1:
            editor.changeAutosaveNumber(value);
            QCOMPARE(editor.autosaveNumber, value);
            break;
        case 2:
            editor.onionLayer1OpacityChangeSlot(value);
            QCOMPARE(editor.getOnionLayer1Opacity(), value);
            break;
        case 3:
            editor.onionLayer2OpacityChangeSlot(value);
            QCOMPARE(editor.getOnionLayer2Opacity(), value);
            break;
        default:
            editor.onionLayer3OpacityChangeSlot(value);
            QCOMPARE(editor.getOnionLayer3Opacity(), value);
            break;
        }
        const QVariant actual = QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(key);
        // Compared as text, so that 30 matches whether the settings return it as a number or as a
        // string.
        QCOMPARE(actual.toString(), stored.toString());
        // The next start reads it back (an autosave number of 0 becomes 20).
        Editor next(nullptr);
        if (slot == 0)
            QCOMPARE(next.autosave, value != 0);
        if (slot == 1)
            QCOMPARE(next.autosaveNumber, 20);
    }

    // Removing entry 1 (used nowhere) lowers the higher numbers in the
    // document, the undo records, the vector clipboard and the tools.
    void removeColourRenumbersEveryCopy()
    {
        Host host;
        host.onVectorLayer(PEN);
        // Makes the two further copies that removeColour must renumber. The clipboard takes the
        // selected strokes, colours 2 and 5, while the undo record takes the whole key, colours 2,
        // 3 and 5 and the area's 4.
        host.editor.copy();
        host.editor.backup(QStringLiteral("Pen"));
        QCOMPARE(host.editor.backupList.size(), 1);
        // The tools cover the three positions relative to entry 1: above it (5 becomes 4), on it
        // (stays 1) and below it (stays 0).
        host.tool(PEN)->properties.colourNumber = 5;
        host.tool(PENCIL)->properties.colourNumber = 1;
        host.tool(BRUSH)->properties.colourNumber = 0;
        const int entries = host.editor.object->getColourCount();
        // Read before the removal, because the entries above 1 then move down: entry 5 is found at
        // 4 and entry 2 at 1.
        const QColor fifth = host.editor.object->getColour(5).colour;
        const QColor second = host.editor.object->getColour(2).colour;

        QVERIFY(host.editor.removeColour(1));
        QCOMPARE(host.editor.object->getColourCount(), entries - 1);
        QCOMPARE(host.colours(), (QList<int>{1, 2, 4}));
        // The cast holds because the backup was taken with the vector layer current.
        const auto* record = static_cast<BackupVectorElement*>(host.editor.backupList.at(0));
        QList<int> recorded;
        for (const BezierCurve& curve : record->vectorImage.curves)
            recorded << curve.getColourNumber();
        QCOMPARE(recorded, (QList<int>{1, 2, 4}));
        QCOMPARE(record->vectorImage.areas.at(0).getColourNumber(), 3);
        QList<int> clipped;
        for (const BezierCurve& curve : host.editor.clipboardVectorImage.curves)
            clipped << curve.getColourNumber();
        QCOMPARE(clipped, (QList<int>{1, 4}));
        QCOMPARE(host.tool(PEN)->properties.colourNumber, 4);
        QCOMPARE(host.editor.object->getColour(4).colour, fifth);
        // The number is unchanged but now stands for another entry, the one that used to be 2.
        QCOMPARE(host.tool(PENCIL)->properties.colourNumber, 1);
        QCOMPARE(host.editor.object->getColour(1).colour, second);
        QCOMPARE(host.tool(BRUSH)->properties.colourNumber, 0);
        // A tool at -1 is below the removed entry too, so it must not drop to -2.
        QCOMPARE(host.tool(ERASER)->properties.colourNumber, -1);

        // A paste still gives the colours that were copied.
        host.editor.scrubTo(1);
        host.editor.paste();
        // The paste appends the two clipboard strokes after the three of the key, so they are
        // strokes 3 and 4.
        QCOMPARE(host.colours().mid(3), (QList<int>{1, 4}));
        QCOMPARE(host.editor.object->getColour(host.colours().at(4)).colour, fifth);
    }

    // The drawing tool on the removed entry takes the one now in its place,
    // and the drawing colour follows.
    void removeColourOfTheDrawingTool()
    {
        Host host;
        host.onVectorLayer(POLYLINE);
        host.editor.selectVectorColourNumber(6);
        // With POLYLINE current the number is kept in PEN's properties, so the checks here read
        // PEN.
        QCOMPARE(host.tool(PEN)->properties.colourNumber, 6);
        QSignalSpy colours(&host.editor, &Editor::penColorValueChange);
        QVERIFY(host.editor.removeColour(6));
        QCOMPARE(host.tool(PEN)->properties.colourNumber, 6);
        // PEN still says 6, yet entry 6 is now the former entry 7. The number alone would not
        // reveal the change, so the drawing colour has to be read again and announced.
        QCOMPARE(host.editor.currentColour, host.editor.object->getColour(6).colour);
        QCOMPARE(colours.size(), 1);

        // The last entry has no successor to move into its place, so the tool has to step down by
        // one to remain inside the palette.
        const int last = host.editor.object->getColourCount() - 1;
        host.editor.selectVectorColourNumber(last);
        QVERIFY(host.editor.removeColour(last));
        QCOMPARE(host.tool(PEN)->properties.colourNumber, last - 1);
    }

    // An entry still in use anywhere an undo or a paste could bring it back
    // stays, and nothing is renumbered.
    void removeColourRefusedWhileInUse_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("document frame") << "document";
        QTest::newRow("undo record") << "record";
        QTest::newRow("vector clipboard") << "clipboard";
        QTest::newRow("outside the palette") << "outside";
    }

    void removeColourRefusedWhileInUse()
    {
        QFETCH(QString, use);
        Host host;
        host.onVectorLayer(PEN);
        // Stroke 1 uses colour 3, which is enough for the document row.
        int entry = 3;
        if (use == "record" || use == "clipboard") {
            // Both copies are taken while stroke 2, the one with colour 5, is still in the key.
            host.editor.copy();
            host.editor.backup(QStringLiteral("Pen"));
            // Only the copies use colour 5 now; the clipboard has strokes 0 and 2.
            host.image()->curves.removeLast();
            entry = 5;
            // Each row now takes colour 5 out of the other copy, so the refusal can have only one
            // cause: the record row drops the clipboard's last stroke, the clipboard row empties
            // the undo list.
            if (use == "record")
                host.editor.clipboardVectorImage.curves.removeLast();
            else
                host.editor.clearBackup();
        }
        // Valid entries end at the count minus one, so the count itself is the first number
        // outside.
        if (use == "outside")
            entry = host.editor.object->getColourCount();
        const int entries = host.editor.object->getColourCount();
        // 9 lies above entries 3 and 5, so a renumbering that ran despite the refusal would show
        // up as 8.
        host.tool(PEN)->properties.colourNumber = 9;
        QVERIFY(!host.editor.removeColour(entry));
        QCOMPARE(host.editor.object->getColourCount(), entries);
        QCOMPARE(host.tool(PEN)->properties.colourNumber, 9);
        QCOMPARE(host.colours().first(), 2);
        QVERIFY(!host.editor.removeColour(-1));
    }

    // The tool-options dock's controls and the timeline's buttons reach the
    // Editor through the main window's wiring.
    void docksDriveTheEditor()
    {
        MainWindow2 window;
        Editor* editor = window.editor;
        auto* vector = static_cast<LayerVector*>(editor->object->getLayer(1));
        BezierCurve curve(QList<QPointF>{QPointF(0, 0), QPointF(30, 10), QPointF(60, 0)});
        // Selected before it is appended, because the list stores its own copy of the curve.
        curve.setSelected(true);
        vector->getVectorImageAtFrame(1)->curves.append(curve);
        editor->setCurrentLayer(1);
        editor->setTool(PEN);

        ToolOptionDockWidget* options = window.toolOptionWidget;
        // Emitting the signal by hand passes exactly 6.0 to the wiring, whatever value the slider
        // itself shows.
        emit options->sizeSlider->valueChanged(6.0);
        QCOMPARE(editor->getScribbleArea()->getTool(PEN)->properties.width, 6.0);
        QCOMPARE(vector->getVectorImageAtFrame(1)->curves.at(0).getWidth(), 6.0);
        emit options->featherSlider->valueChanged(3.0);
        QCOMPARE(vector->getVectorImageAtFrame(1)->curves.at(0).getFeather(), 3.0);
        options->invisibleBox->click();
        QVERIFY(vector->getVectorImageAtFrame(1)->curves.at(0).isInvisible());
        // Read before the click, since the click inverts the box and the stroke must take the new
        // state.
        const bool pressure = options->pressureBox->isChecked();
        options->pressureBox->click();
        QCOMPARE(vector->getVectorImageAtFrame(1)->curves.at(0).getVariableWidth(), !pressure);
        editor->setTool(BRUSH);
        // Turns both options off first, so that one click on each box turns them on.
        editor->setFollowContour(0);
        editor->setPreserveAlpha(0);
        options->followContourBox->click();
        QVERIFY(editor->getScribbleArea()->isFollowContourEnabled());
        options->preserveAlphaBox->click();
        QCOMPARE(editor->getScribbleArea()->getTool(BRUSH)->properties.preserveAlpha, 1);

        TimeLine* timeLine = window.timeLine;
        // One click switches sound from on to off, so the check relies on a new window starting
        // with sound on.
        emit timeLine->soundClick();
        QVERIFY(!editor->sound);
        emit timeLine->loopClick(true);
        QVERIFY(editor->looping);
        // The key at frame 1 is copied to frame 2 and the Editor moves there, which gives the
        // start and end buttons below two different frames to reach.
        emit timeLine->duplicateKeyClick();
        QCOMPARE(vector->framePositions, (QList<int>{1, 2}));
        QCOMPARE(editor->currentFrame, 2);
        emit timeLine->startplayClick();
        QCOMPARE(editor->currentFrame, 1);
        emit timeLine->endplayClick();
        QCOMPARE(editor->currentFrame, 2);
        // At the last frame, 2, the first click only goes back to frame 1. The second click starts
        // playing and the third stops it.
        emit timeLine->playClick();
        QVERIFY(!editor->playing);
        QCOMPARE(editor->currentFrame, 1);
        emit timeLine->playClick();
        QVERIFY(editor->playing);
        emit timeLine->playClick();
        QVERIFY(!editor->playing);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a source file, not in
// a header.
TARVIK_GUI_TEST_MAIN(TestRelay)
#include "tst_relay.moc"
