#include <QInputDialog>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "object.h"
#include "timeline.h"
#include "timelinecells.h"

// The two timeline panels: geometry, the first-run settings, the picture they
// paint and the mouse, on an Editor without a main window.
class TestTimeLineCells : public QObject
{
    Q_OBJECT

    // A new document (bitmap 0, vector 1, camera 2) and a timeline dock.
    struct Host
    {
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
            timeLine.updateLayerNumber(editor.object->getLayerCount());
        }
        void show()
        {
            timeLine.resize(1000, 300);
            timeLine.show();
            QVERIFY(QTest::qWaitForWindowExposed(&timeLine));
        }
        Object* object() const { return editor.object; }
        LayerImage* layer(int index) const { return static_cast<LayerImage*>(object()->getLayer(index)); }
        TimeLineCells* tracks() const { return timeLine.trackPanel; }
        TimeLineCells* names() const { return timeLine.layerPanel; }
        Editor editor{nullptr};
        TimeLine timeLine{nullptr, &editor};
    };

    static void mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, button, held, modifiers);
        QCoreApplication::sendEvent(widget, &event);
    }
    static void press(QWidget* w, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { mouse(w, QEvent::MouseButtonPress, p, m); }
    static void move(QWidget* w, QPoint p) { mouse(w, QEvent::MouseMove, p); }
    static void release(QWidget* w, QPoint p) { mouse(w, QEvent::MouseButtonRelease, p); }
    static void click(QWidget* w, QPoint p)
    {
        press(w, p);
        release(w, p);
    }
    // Qt's order for a double click: press, release, double click, release.
    static void doubleClick(QWidget* w, QPoint p)
    {
        click(w, p);
        mouse(w, QEvent::MouseButtonDblClick, p);
        release(w, p);
    }

    // The middle of frame f's column in the row of layer n (rows at 20, 12-pixel columns).
    static QPoint cell(int frame, int layer) { return QPoint(frame * 12 - 6, 30 + layer * 20); }
    static QPoint name(int layer) { return QPoint(60, 30 + layer * 20); }

    static QString keys(LayerImage* layer)
    {
        QStringList list;
        for (int i = 0; i < layer->framePositions.size(); ++i)
            list << QString::number(layer->framePositions.at(i)) + (layer->frameSelected.at(i) ? QStringLiteral("*") : QString());
        return list.join(QLatin1Char(' '));
    }

    static bool inkIn(const QImage& image, const QRect& box)
    {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                if (qGray(image.pixel(x, y)) < 150)
                    return true;
            }
        }
        return false;
    }

    static void answerRename(const QString& text, bool accept)
    {
        guitest::answerModal([text, accept](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            dialog->setTextValue(text);
            accept ? dialog->accept() : dialog->reject();
        });
    }

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    void init() { guitest::resetSettings(); }

    void frameGeometry_data()
    {
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("frame");
        QTest::newRow("x 0") << 0 << 0 << 1;
        QTest::newRow("x 11") << 0 << 11 << 1;
        QTest::newRow("x 12") << 0 << 12 << 2;
        QTest::newRow("x -1") << 0 << -1 << 1;
        QTest::newRow("x -11") << 0 << -11 << 1;
        QTest::newRow("x -12") << 0 << -12 << 0;
        QTest::newRow("scrolled by 10, x 0") << 10 << 0 << 11;
        QTest::newRow("scrolled by 10, x 30") << 10 << 30 << 13;
    }

    void frameGeometry()
    {
        QFETCH(int, scroll);
        QFETCH(int, x);
        QFETCH(int, frame);
        Host host;
        host.tracks()->hScrollChange(scroll);
        QCOMPARE(host.tracks()->getFrameNumber(x), frame);
        // The right edge of the frame's column, and back.
        QCOMPARE(host.tracks()->getFrameX(1 + scroll), 12);
        if (frame >= 1)
            QCOMPARE(host.tracks()->getFrameNumber(host.tracks()->getFrameX(frame) - 1), frame);
    }

    void layerGeometry_data()
    {
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("layer");
        QTest::newRow("header top") << 0 << 0 << -1;
        QTest::newRow("header bottom") << 0 << 19 << -1;
        QTest::newRow("first row") << 0 << 20 << 0;
        QTest::newRow("first row's last line") << 0 << 39 << 0;
        QTest::newRow("second row") << 0 << 40 << 1;
        QTest::newRow("third row") << 0 << 79 << 2;
        QTest::newRow("below the rows") << 0 << 80 << 3;
        QTest::newRow("far below") << 0 << 500 << 3;
        QTest::newRow("scrolled by one") << 1 << 20 << 1;
        QTest::newRow("scrolled, below") << 1 << 60 << 3;
    }

    void layerGeometry()
    {
        QFETCH(int, scroll);
        QFETCH(int, y);
        QFETCH(int, layer);
        Host host;
        for (TimeLineCells* panel : {host.tracks(), host.names()}) {
            panel->vScrollChange(scroll);
            QCOMPARE(panel->getLayerNumber(y), layer);
            QCOMPARE(panel->getLayerY(scroll), 20);
            QCOMPARE(panel->getLayerY(2), 20 + (2 - scroll) * 20);
        }
    }

    // First run: each missing number is written back with its default.
    void firstRunSettings()
    {
        Host host;
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        QCOMPARE(settings.value(QStringLiteral("length")).toInt(), 240);
        QCOMPARE(settings.value(QStringLiteral("frameSize")).toInt(), 12);
        QCOMPARE(settings.value(QStringLiteral("labelFontSize")).toInt(), 12);
        QCOMPARE(settings.value(QStringLiteral("layerHeight")).toInt(), 20);
        QVERIFY(!settings.contains(QStringLiteral("shortScrub")));
        QVERIFY(!settings.contains(QStringLiteral("drawLabel")));
        for (TimeLineCells* panel : {host.tracks(), host.names()}) {
            QCOMPARE(panel->getFrameLength(), 240);
            QCOMPARE(panel->getFrameSize(), 12);
            QCOMPARE(panel->getLayerHeight(), 20);
            QCOMPARE(panel->getOffsetY(), 20);
            QVERIFY(!panel->isShortScrub());
            QCOMPARE(panel->minimumSize(), QSize(500, 80));
            QCOMPARE(panel->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
            QVERIFY(!panel->testAttribute(Qt::WA_OpaquePaintEvent));
        }
        QCOMPARE(host.timeLine.getFrameLength(), 240);
        QCOMPARE(host.timeLine.hScrollBar->maximum(), 240);
    }

    // Stored values are used; zero and values the geometry cannot use give
    // the defaults.
    void storedSettings_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("stored") << 8 << 8;
        QTest::newRow("zero") << 0 << 12;
        QTest::newRow("negative") << -4 << 12;
    }

    void storedSettings()
    {
        QFETCH(int, stored);
        QFETCH(int, used);
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        settings.setValue(QStringLiteral("frameSize"), stored);
        settings.setValue(QStringLiteral("shortScrub"), QStringLiteral("true"));
        settings.setValue(QStringLiteral("length"), 500);
        Host host;
        QCOMPARE(host.tracks()->getFrameSize(), used);
        QCOMPARE(host.tracks()->getFrameX(1), used);
        QCOMPARE(settings.value(QStringLiteral("frameSize")).toInt(), used);
        QVERIFY(host.tracks()->isShortScrub());
        QCOMPARE(host.timeLine.hScrollBar->maximum(), 500);
    }

    // Header strip, ruler ticks and labels at frame rate 12 and 1.
    void ruler_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<QList<int>>("longTicks");
        QTest::addColumn<QList<int>>("shortTicks");
        QTest::addColumn<QList<int>>("labelled");
        QTest::addColumn<QList<int>>("unlabelled");
        QTest::addColumn<bool>("clearBelowTicks");
        // Ticks at the left edges of frames: x = 12 * (frame - 1).
        QTest::newRow("fps 12") << 12 << QList<int>{7, 19, 31} << QList<int>{2, 3, 8, 14}
                                << QList<int>{1, 12, 24, 36} << QList<int>{2, 6, 11, 14, 23} << true;
        // Every frame labelled: numbers cover the space below the ticks.
        QTest::newRow("fps 1") << 1 << QList<int>{2, 3, 4, 10} << QList<int>{} << QList<int>{1, 2, 3, 9, 10} << QList<int>{}
                               << false;
    }

    void ruler()
    {
        QFETCH(int, fps);
        QFETCH(QList<int>, longTicks);
        QFETCH(QList<int>, shortTicks);
        QFETCH(QList<int>, labelled);
        QFETCH(QList<int>, unlabelled);
        QFETCH(bool, clearBelowTicks);
        Host host;
        host.editor.changeFps(fps);
        host.editor.scrubTo(80);
        host.show();
        const QImage grid = host.tracks()->grab().toImage();
        const QRgb header = qRgb(220, 220, 220);
        const QRgb ink = qRgb(70, 70, 70);
        QCOMPARE(grid.pixel(203, 3), header);
        QCOMPARE(grid.pixel(200, 0), QColor(Qt::gray).rgb());
        QCOMPARE(grid.pixel(200, 18), QColor(Qt::gray).rgb());
        QCOMPARE(grid.pixel(200, 17), QColor(Qt::lightGray).rgb());
        // The panel's left edge.
        QCOMPARE(grid.pixel(0, 100), QColor(Qt::darkGray).rgb());
        for (int frame : longTicks) {
            const int x = 12 * (frame - 1);
            QCOMPARE(grid.pixel(x, 5), ink);
            QCOMPARE(grid.pixel(x, 1), ink);
            if (clearBelowTicks)
                QCOMPARE(grid.pixel(x, 6), header);
        }
        for (int frame : shortTicks) {
            const int x = 12 * (frame - 1);
            QCOMPARE(grid.pixel(x, 3), ink);
            QCOMPARE(grid.pixel(x, 4), header);
        }
        // Numbers sit on the baseline y 15: one- and two-digit labels from the
        // column's left edge (+ 4 for frames up to 9).
        for (int frame : labelled)
            QVERIFY2(inkIn(grid, QRect(12 * (frame - 1) + 1, 6, 11, 10)), qPrintable(QString::number(frame)));
        for (int frame : unlabelled)
            QVERIFY2(!inkIn(grid, QRect(12 * (frame - 1) + 1, 6, 11, 10)), qPrintable(QString::number(frame)));
    }

    // The translucent red marker over the current frame's column, with its
    // number; in short-scrub mode over the header only; none when scrolled off.
    void marker_data()
    {
        QTest::addColumn<bool>("shortScrub");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<bool>("inRows");
        QTest::addColumn<bool>("inHeader");
        QTest::newRow("plain") << false << 0 << true << true;
        QTest::newRow("short scrub") << true << 0 << false << true;
        QTest::newRow("scrolled off") << false << 3 << false << false;
    }

    void marker()
    {
        QFETCH(bool, shortScrub);
        QFETCH(int, scroll);
        QFETCH(bool, inRows);
        QFETCH(bool, inHeader);
        Host host;
        host.editor.scrubTo(3);
        host.show();
        host.tracks()->scrubChange(shortScrub ? 1 : 0);
        host.timeLine.hScrollBar->setValue(scroll);
        const QImage grid = host.tracks()->grab().toImage();
        // Below the rows the background is light grey: red at half alpha over it.
        const QColor background(Qt::lightGray);
        const QColor red(qRound(255 * 128 / 255.0 + background.red() * 127 / 255.0),
                         qRound(background.green() * 127 / 255.0), qRound(background.blue() * 127 / 255.0));
        auto isRed = [&](QPoint p) {
            const QColor c = grid.pixel(p);
            return c.red() > c.green() + 60;
        };
        QCOMPARE(isRed(QPoint(30, 150)), inRows);
        if (inRows) {
            // Columns 24 to 36 inclusive: frameSize + 1 pixels.
            const QColor c = grid.pixel(30, 150);
            QVERIFY(qAbs(c.red() - red.red()) <= 2 && qAbs(c.green() - red.green()) <= 2);
            QVERIFY(isRed(QPoint(24, 150)) && isRed(QPoint(36, 150)));
            QVERIFY(!isRed(QPoint(23, 150)) && !isRed(QPoint(37, 150)));
        }
        QCOMPARE(isRed(QPoint(25, 19)), inHeader);
        QVERIFY(!isRed(QPoint(25, 21)) || inRows);
        if (shortScrub)
            QVERIFY(!isRed(QPoint(25, 20)));
        if (inHeader) {
            // The number 3 from x 28.
            QVERIFY(inkIn(grid, QRect(28, 6, 8, 10)));
        }
    }

    // The current layer's row is drawn highlighted, the others plain; the
    // header circle follows the show-all-layers mode.
    void rows()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.layer(0)->addImageAtFrame(5);
        host.show();
        const QImage grid = host.tracks()->grab().toImage();
        QCOMPARE(grid.pixel(400, 30), qRgb(176, 176, 215));
        const QColor vector = grid.pixel(400, 50);
        QVERIFY(qAbs(vector.green() - 205) <= 4 && qAbs(vector.red() - 100) <= 4);
        QCOMPARE(grid.pixel(400, 70), qRgb(166, 176, 180));
        QVERIFY(grid.pixel(54, 29) != qRgb(176, 176, 215));

        const QImage names = host.names()->grab().toImage();
        QCOMPARE(names.pixel(100, 10), qRgb(220, 220, 220));
        // Show-all-layers mode 1 at start: a dark grey circle and dots.
        QCOMPARE(names.pixel(10, 8), QColor(Qt::darkGray).rgb());
        QCOMPARE(names.pixel(10, 30), QColor(Qt::darkGray).rgb());
        host.editor.toggleShowAllLayers();
        host.timeLine.updateContent();
        QCOMPARE(host.names()->grab().toImage().pixel(10, 8), QColor(Qt::black).rgb());
    }

    // Painting needs a layer at the current index: without one both panels
    // stay blank, a press in the grid still scrubs and the header circle
    // still switches the show-all-layers mode.
    void noLayers()
    {
        Host host;
        host.show();
        while (host.object()->getLayerCount() > 0)
            host.object()->deleteLayer(0);
        host.editor.currentLayer = -1;
        host.timeLine.updateLayerNumber(0);
        const QImage grid = host.tracks()->grab().toImage();
        QVERIFY(grid.pixel(200, 10) != qRgb(220, 220, 220));
        QVERIFY(host.names()->grab().toImage().pixel(100, 10) != qRgb(220, 220, 220));

        press(host.tracks(), cell(6, 0));
        release(host.tracks(), cell(6, 0));
        QCOMPARE(host.editor.currentFrame, 6);
        const int mode = host.editor.allLayers();
        click(host.names(), QPoint(8, 10));
        QCOMPARE(host.editor.allLayers(), (mode + 1) % 3);
        click(host.names(), QPoint(30, 10));
        QCOMPARE(host.editor.allLayers(), (mode + 1) % 3);
    }

    // A key dragged from frame 5 to 7: removed at 5, added at 7, the document
    // modified and the timeline's modification() once.
    void keyDrag()
    {
        Host host;
        LayerImage* bitmap = host.layer(0);
        bitmap->addImageAtFrame(5);
        QSignalSpy added(host.object(), qOverload<int>(&Object::imageAdded));
        QSignalSpy removed(host.object(), &Object::imageRemoved);
        QSignalSpy modification(&host.timeLine, &TimeLine::modification);
        host.object()->modified = false;

        press(host.tracks(), cell(5, 0));
        QCOMPARE(keys(bitmap), QStringLiteral("1 5*"));
        QCOMPARE(host.editor.currentLayer, 0);
        move(host.tracks(), cell(6, 0));
        move(host.tracks(), cell(7, 0));
        QCOMPARE(bitmap->frameOffset, 2);
        QVERIFY(added.isEmpty());
        release(host.tracks(), cell(7, 0));
        QCOMPARE(keys(bitmap), QStringLiteral("1 7*"));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), 5);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.at(0).at(0).toInt(), 7);
        QVERIFY(host.object()->modified);
        QCOMPARE(modification.size(), 1);
        QCOMPARE(host.editor.currentFrame, 1);

        // A click without a move changes nothing and announces nothing.
        host.object()->modified = false;
        click(host.tracks(), cell(7, 0));
        QCOMPARE(keys(bitmap), QStringLiteral("1 7*"));
        QVERIFY(!host.object()->modified);
        QCOMPARE(modification.size(), 1);
        QCOMPARE(removed.size(), 1);
    }

    // Moves and releases go to the pressed layer: a drag from layer 0 that
    // ends over layer 1 moves layer 0's keys, never layer 1's by a stale offset.
    void keyDragEndsOverAnotherLayer()
    {
        Host host;
        LayerImage* bitmap = host.layer(0);
        LayerImage* vector = host.layer(1);
        bitmap->addImageAtFrame(5);
        for (int frame : {2, 3, 9})
            vector->addImageAtFrame(frame);
        // An earlier press on layer 1 left it a clicked frame and a selection.
        click(host.tracks(), cell(2, 1));
        press(host.tracks(), cell(3, 1), Qt::ShiftModifier);
        release(host.tracks(), cell(3, 1));
        QCOMPARE(keys(vector), QStringLiteral("1 2* 3* 9"));

        press(host.tracks(), cell(5, 0));
        move(host.tracks(), cell(6, 1));
        move(host.tracks(), cell(8, 1));
        QCOMPARE(vector->frameOffset, 0);
        release(host.tracks(), cell(8, 1));
        QCOMPARE(keys(bitmap), QStringLiteral("1 8*"));
        QCOMPARE(keys(vector), QStringLiteral("1 2* 3* 9"));
    }

    // A drag the layer refuses (onto an unselected key) moves nothing.
    void refusedKeyDrag()
    {
        Host host;
        LayerImage* bitmap = host.layer(0);
        bitmap->addImageAtFrame(4);
        QSignalSpy modification(&host.timeLine, &TimeLine::modification);
        press(host.tracks(), cell(4, 0));
        move(host.tracks(), cell(1, 0));
        QCOMPARE(bitmap->frameOffset, 0);
        release(host.tracks(), cell(1, 0));
        QCOMPARE(keys(bitmap), QStringLiteral("1 4*"));
        QVERIFY(modification.isEmpty());
    }

    // A press on the dot toggles visibility only: the current layer stays and
    // no layer drag starts.
    void visibilityDot()
    {
        Host host;
        host.show();
        host.object()->modified = false;
        press(host.names(), QPoint(8, 50));
        QVERIFY(!host.layer(1)->visible);
        QCOMPARE(host.editor.currentLayer, 0);
        QVERIFY(host.object()->modified);
        move(host.names(), QPoint(8, 70));
        move(host.names(), QPoint(8, 90));
        QCOMPARE(host.tracks()->getMouseMoveY(), 0);
        release(host.names(), QPoint(8, 90));
        QCOMPARE(host.layer(1)->type, int(Layer::VECTOR));
        QCOMPARE(host.layer(2)->type, int(Layer::CAMERA));
        // The hidden layer's track is grey.
        QCOMPARE(host.tracks()->grab().toImage().pixel(400, 50), QColor(Qt::gray).rgb());
        click(host.names(), QPoint(14, 50));
        QVERIFY(host.layer(1)->visible);
        // Right of the dot a press picks the layer.
        click(host.names(), QPoint(15, 50));
        QCOMPARE(host.editor.currentLayer, 1);
        QVERIFY(host.layer(1)->visible);
    }

    // Layer drags: a release on another row moves the layer there, even after
    // 5 pixels; below the last row it goes last.
    void layerDrag_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("pressY");
        QTest::addColumn<int>("releaseY");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("current");
        // Layers by their ids (1 bitmap, 2 vector, 3 camera, 4 sound).
        QTest::newRow("layer 2 of 4 below the last row") << 2 << 70 << 150 << QList<int>{1, 2, 4, 3} << 3;
        QTest::newRow("up onto row 0") << 2 << 70 << 25 << QList<int>{3, 1, 2, 4} << 0;
        QTest::newRow("5 pixels, onto the row above") << 2 << 62 << 57 << QList<int>{1, 3, 2, 4} << 1;
        QTest::newRow("down two rows") << 0 << 30 << 70 << QList<int>{2, 1, 3, 4} << 1;
        // Before the next row is where the layer stands already.
        QTest::newRow("onto the next row") << 1 << 50 << 70 << QList<int>{1, 2, 3, 4} << 1;
        QTest::newRow("onto its own row") << 1 << 55 << 45 << QList<int>{1, 2, 3, 4} << 1;
        QTest::newRow("onto the header") << 1 << 50 << 10 << QList<int>{1, 2, 3, 4} << 1;
    }

    void layerDrag()
    {
        QFETCH(int, from);
        QFETCH(int, pressY);
        QFETCH(int, releaseY);
        QFETCH(QList<int>, order);
        QFETCH(int, current);
        Host host;
        host.object()->addNewSoundLayer();
        host.timeLine.updateLayerNumber(4);
        host.object()->modified = false;
        const QPoint start(60, pressY);
        press(host.names(), start);
        QCOMPARE(host.editor.currentLayer, from);
        move(host.names(), QPoint(60, releaseY));
        QCOMPARE(host.tracks()->getMouseMoveY(), releaseY - start.y());
        release(host.names(), QPoint(60, releaseY));
        QList<int> ids;
        for (Layer* layer : host.object()->layers)
            ids << layer->id;
        QCOMPARE(ids, order);
        QCOMPARE(host.editor.currentLayer, current);
        QCOMPARE(host.object()->modified, order != QList<int>({1, 2, 3, 4}));
        QCOMPARE(host.tracks()->getMouseMoveY(), 0);
        QCOMPARE(host.names()->getMouseMoveY(), 0);
    }

    // While a row is dragged more than 5 pixels it is drawn shifted in both
    // panels, with a drop bar over the row under the pointer.
    void layerDragDrawing()
    {
        Host host;
        host.show();
        press(host.names(), name(0));
        move(host.names(), QPoint(60, 35));
        // 5 pixels: nothing shifted, no bar.
        QCOMPARE(host.tracks()->grab().toImage().pixel(400, 44), qRgb(166, 201, 183));
        move(host.names(), QPoint(60, 75));
        for (TimeLineCells* panel : {host.tracks(), host.names()}) {
            const QImage image = panel->grab().toImage();
            // The pointer is over row 2: the bar from y 59, 3 lines high.
            QCOMPARE(image.pixel(300, 59), qRgb(0, 0, 0));
            QCOMPARE(image.pixel(300, 61), qRgb(0, 0, 0));
        }
        // The bitmap row, drawn 45 pixels lower, covers the camera row's middle.
        const QColor shifted = host.tracks()->grab().toImage().pixel(400, 75);
        QVERIFY2(qAbs(shifted.blue() - 245) <= 4, qPrintable(QColor(shifted).name()));
        release(host.names(), QPoint(60, 75));
        QCOMPARE(host.tracks()->grab().toImage().pixel(400, 70), qRgb(166, 176, 180));
    }

    // A double click on a name opens the rename; an accepted new name marks
    // the document modified and is announced, a cancelled one changes nothing.
    void rename()
    {
        Host host;
        QSignalSpy modification(&host.timeLine, &TimeLine::modification);
        host.object()->modified = false;
        answerRename(QStringLiteral("Ink"), false);
        doubleClick(host.names(), name(1));
        QCOMPARE(host.layer(1)->name, QStringLiteral("Vector Layer"));
        QVERIFY(!host.object()->modified);
        QVERIFY(modification.isEmpty());
        // Its first press made it current.
        QCOMPARE(host.editor.currentLayer, 1);

        answerRename(QStringLiteral("Ink"), true);
        doubleClick(host.names(), name(1));
        QCOMPARE(host.layer(1)->name, QStringLiteral("Ink"));
        QVERIFY(host.object()->modified);
        QCOMPARE(modification.size(), 1);
        // Only one move of the layer order was possible: none happened.
        QCOMPARE(host.layer(1)->type, int(Layer::VECTOR));
    }

    // A double click on a key selects it and every later key.
    void doubleClickOnKeys()
    {
        Host host;
        LayerImage* bitmap = host.layer(0);
        for (int frame : {3, 6, 9})
            bitmap->addImageAtFrame(frame);
        doubleClick(host.tracks(), cell(6, 0));
        QCOMPARE(keys(bitmap), QStringLiteral("1 3 6* 9*"));
        // On an empty frame nothing more than the first press's deselection.
        doubleClick(host.tracks(), cell(5, 0));
        QCOMPARE(keys(bitmap), QStringLiteral("1 3 6 9"));
    }

    // A press in the grid's header scrubs and grabs; dragging left past the
    // panel's edge lands on frame 1; the release lets go.
    void scrubbing()
    {
        Host host;
        host.editor.scrubTo(3);
        press(host.tracks(), QPoint(5 * 12 - 6, 10));
        QCOMPARE(host.editor.currentFrame, 5);
        QVERIFY(host.timeLine.scrubbing);
        move(host.tracks(), QPoint(9 * 12 - 6, 200));
        QCOMPARE(host.editor.currentFrame, 9);
        move(host.tracks(), QPoint(-40, 10));
        QCOMPARE(host.editor.currentFrame, 1);
        release(host.tracks(), QPoint(-40, 10));
        QVERIFY(!host.timeLine.scrubbing);
        move(host.tracks(), QPoint(6 * 12 - 6, 10));
        QCOMPARE(host.editor.currentFrame, 1);

        // Below the last row a press scrubs too.
        click(host.tracks(), QPoint(4 * 12 - 6, 200));
        QCOMPARE(host.editor.currentFrame, 4);
    }

    // A press on a row in the current frame's column grabs the marker, unless
    // short scrub is on: then it is a key press on that layer.
    void pressOnTheMarker_data()
    {
        QTest::addColumn<bool>("shortScrub");
        QTest::newRow("short scrub off") << false;
        QTest::newRow("short scrub on") << true;
    }

    void pressOnTheMarker()
    {
        QFETCH(bool, shortScrub);
        Host host;
        host.layer(1)->addImageAtFrame(4);
        host.editor.scrubTo(4);
        host.tracks()->scrubChange(shortScrub ? 1 : 0);
        press(host.tracks(), cell(4, 1));
        QCOMPARE(host.timeLine.scrubbing, !shortScrub);
        QCOMPARE(keys(host.layer(1)), shortScrub ? QStringLiteral("1 4*") : QStringLiteral("1 4"));
        QCOMPARE(host.editor.currentLayer, shortScrub ? 1 : 0);
        release(host.tracks(), cell(4, 1));
        // In short-scrub mode the header still grabs.
        press(host.tracks(), QPoint(4 * 12 - 6, 15));
        QVERIFY(host.timeLine.scrubbing);
        QCOMPARE(host.editor.currentFrame, 4);
        release(host.tracks(), QPoint(4 * 12 - 6, 15));
    }

    // A double click on either header inverts the frame grid's short scrub,
    // the flag in use, and stores it.
    void shortScrubToggle()
    {
        Host host;
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        doubleClick(host.names(), QPoint(60, 10));
        QVERIFY(host.tracks()->isShortScrub());
        QVERIFY(!host.names()->isShortScrub());
        QCOMPARE(settings.value(QStringLiteral("shortScrub")).toString(), QStringLiteral("true"));
        doubleClick(host.tracks(), QPoint(200, 10));
        QVERIFY(!host.tracks()->isShortScrub());
        QCOMPARE(settings.value(QStringLiteral("shortScrub")).toString(), QStringLiteral("false"));
    }
};

TARVIK_GUI_TEST_MAIN(TestTimeLineCells)
#include "tst_timelinecells.moc"
