#include <QPainter>
#include <QSettings>
#include <QtTest>

#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layersound.h"
#include "object.h"
#include "timeline.h"
#include "timelinecells.h"

// Each layer's own rows of the timeline, painted into a picture through the
// real frame-grid and layer-name panels, probed at worked pixels.
class TestLayerRows : public QObject
{
    Q_OBJECT

    struct Host
    {
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
        }
        LayerImage* layer(int index) const { return static_cast<LayerImage*>(editor.object->getLayer(index)); }
        // The row of `layer` painted at y 20 (rows are 20 high, columns 12 wide).
        QImage track(int index, bool selected, int width = 240) const
        {
            QImage image(width, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            layer(index)->paintTrack(painter, timeLine.trackPanel, 0, 20, width, 20, selected, 12);
            return image;
        }
        QImage label(int index, bool selected, int allLayers) const
        {
            QImage image(200, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            layer(index)->paintLabel(painter, timeLine.layerPanel, 0, 20, 199, 20, selected, allLayers);
            return image;
        }
        Editor editor{nullptr};
        TimeLine timeLine{nullptr, &editor};
    };

    static bool near(QRgb actual, QColor expected, int tolerance = 3)
    {
        return qAbs(qRed(actual) - expected.red()) <= tolerance && qAbs(qGreen(actual) - expected.green()) <= tolerance
               && qAbs(qBlue(actual) - expected.blue()) <= tolerance;
    }

    static QString rgb(QRgb pixel) { return QStringLiteral("%1,%2,%3").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel)); }

    // `top` over `under` as the painter blends a translucent brush.
    static QColor over(QColor top, QColor under)
    {
        const double a = top.alphaF();
        return QColor(qRound(top.red() * a + under.red() * (1 - a)), qRound(top.green() * a + under.green() * (1 - a)),
                      qRound(top.blue() * a + under.blue() * (1 - a)));
    }

    // The interior of frame f's mark in a row at y 20: x from getFrameX(f) - 10 + 1.
    static QPoint markCentre(int frame) { return QPoint(frame * 12 - 5, 29); }

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    void init() { guitest::resetSettings(); }

    // The band's colour at mid-height, where the current row's overlay is clear.
    void trackColours_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("current");
        QTest::addColumn<QColor>("other");
        QTest::newRow("bitmap") << int(Layer::BITMAP) << QColor(130, 130, 245) << QColor(176, 176, 215);
        QTest::newRow("vector") << int(Layer::VECTOR) << QColor(100, 205, 150) << QColor(166, 201, 183);
        QTest::newRow("sound") << int(Layer::SOUND) << QColor(245, 130, 130) << QColor(215, 176, 176);
        QTest::newRow("camera") << int(Layer::CAMERA) << QColor(100, 128, 140) << QColor(166, 176, 180);
    }

    void trackColours()
    {
        QFETCH(int, kind);
        QFETCH(QColor, current);
        QFETCH(QColor, other);
        Host host;
        const int index = kind == Layer::BITMAP ? 0 : kind == Layer::VECTOR ? 1 : kind == Layer::CAMERA ? 2 : 3;
        if (kind == Layer::SOUND)
            host.editor.object->addNewSoundLayer();
        QCOMPARE(host.layer(index)->type, kind);
        const QPoint band(200, 30);
        QVERIFY2(near(host.track(index, true).pixel(band), current), qPrintable(rgb(host.track(index, true).pixel(band))));
        QVERIFY2(near(host.track(index, false).pixel(band), other, 0), qPrintable(rgb(host.track(index, false).pixel(band))));
        // The band's outline in the row pen, from one pixel above the row's top.
        QCOMPARE(host.track(index, false).pixel(200, 19), qRgb(100, 100, 100));
        QCOMPARE(host.track(index, false).pixel(200, 39), qRgb(100, 100, 100));
        QCOMPARE(host.track(index, false).pixel(200, 40), qRgb(255, 255, 255));
    }

    // The selection overlay: light at the top, darker at the bottom; "aqua"
    // gives another gradient, any other text the plain one.
    void selectionOverlay_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QColor>("nearTop");
        QTest::addColumn<bool>("lighterBottom");
        QTest::newRow("missing") << QString() << over(QColor(255, 255, 255, 120), QColor(130, 130, 245)) << false;
        QTest::newRow("default") << QStringLiteral("default") << over(QColor(255, 255, 255, 120), QColor(130, 130, 245))
                                 << false;
        QTest::newRow("aqua") << QStringLiteral("aqua") << over(QColor(225, 225, 255, 98), QColor(130, 130, 245)) << true;
    }

    void selectionOverlay()
    {
        QFETCH(QString, style);
        QFETCH(QColor, nearTop);
        QFETCH(bool, lighterBottom);
        if (!style.isNull())
            QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue(QStringLiteral("style"), style);
        Host host;
        const QImage row = host.track(0, true);
        QVERIFY2(near(row.pixel(200, 20), nearTop, 4), qPrintable(rgb(row.pixel(200, 20))));
        // Plain: darker towards the bottom; aqua: lighter.
        const int bottomRed = qRed(row.pixel(200, 37));
        QVERIFY2(lighterBottom ? bottomRed > 130 + 20 : bottomRed < 130 - 5, qPrintable(rgb(row.pixel(200, 37))));
        // The overlay stops one line above the row's outline.
        QCOMPARE(row.pixel(200, 39), qRgb(100, 100, 100));
    }

    // Key marks by state; a selected key shows selected even when modified.
    void keyMarks()
    {
        Host host;
        LayerImage* layer = host.layer(0);
        for (int frame : {3, 5, 7, 9})
            layer->addImageAtFrame(frame);
        layer->frameSelected[layer->getIndexAtFrame(5)] = true;
        layer->frameModified[layer->getIndexAtFrame(7)] = true;
        layer->frameSelected[layer->getIndexAtFrame(9)] = true;
        layer->frameModified[layer->getIndexAtFrame(9)] = true;

        const QColor band(176, 176, 215);
        const QImage other = host.track(0, false);
        QVERIFY(near(other.pixel(markCentre(3)), over(QColor(125, 125, 125, 125), band), 1));
        QVERIFY(near(other.pixel(markCentre(5)), QColor(60, 60, 60), 0));
        QVERIFY(near(other.pixel(markCentre(7)), over(QColor(255, 125, 125, 125), band), 1));
        QVERIFY(near(other.pixel(markCentre(9)), QColor(60, 60, 60), 0));
        QVERIFY(near(other.pixel(markCentre(4)), band, 0));
        // The mark's outline in the key pen: left at getFrameX(3) - 12 + 2, top y + 1.
        QCOMPARE(other.pixel(26, 29), qRgb(40, 40, 40));
        QCOMPARE(other.pixel(30, 21), qRgb(40, 40, 40));
        QCOMPARE(other.pixel(30, 37), qRgb(40, 40, 40));
        QCOMPARE(other.pixel(25, 29), band.rgb());

        const QImage current = host.track(0, true);
        QVERIFY2(near(current.pixel(markCentre(3)), QColor(125, 125, 125), 3), qPrintable(rgb(current.pixel(markCentre(3)))));

        // Dragged by +1: the selected marks move, the others stay.
        layer->frameOffset = 1;
        const QImage dragged = host.track(0, false);
        QVERIFY(near(dragged.pixel(markCentre(6)), QColor(60, 60, 60), 0));
        QVERIFY(near(dragged.pixel(markCentre(10)), QColor(60, 60, 60), 0));
        QVERIFY(near(dragged.pixel(markCentre(5)), band, 0));
        QVERIFY(near(dragged.pixel(markCentre(7)), over(QColor(255, 125, 125, 125), band), 1));
    }

    // With the grid scrolled by ten frames a key at 11 is drawn in the first
    // column, sound keys included; keys scrolled out of view draw nothing.
    void scrolledGrid()
    {
        Host host;
        host.editor.object->addNewSoundLayer();
        host.layer(0)->addImageAtFrame(11);
        host.layer(0)->addImageAtFrame(40);
        auto* sound = static_cast<LayerSound*>(host.layer(3));
        sound->loadSoundAtFrame(QStringLiteral("/nonexistent/beat.wav"), 11);
        host.timeLine.trackPanel->hScrollChange(10);
        QCOMPARE(host.timeLine.trackPanel->getFrameX(11), 12);

        const QImage bitmap = host.track(0, false);
        QVERIFY(near(bitmap.pixel(markCentre(1)), over(QColor(125, 125, 125, 125), QColor(176, 176, 215)), 1));
        // Frame 1's key lies left of the grid: the band shows up to frame 11's mark at x 2.
        QCOMPARE(bitmap.pixel(0, 29), qRgb(100, 100, 100));
        QVERIFY(near(bitmap.pixel(1, 29), QColor(176, 176, 215), 0));
        QCOMPARE(bitmap.pixel(2, 29), qRgb(40, 40, 40));

        const QImage track = host.track(3, false);
        // The triangle: corners (2, 24), (2, 36) and (17, 30).
        QCOMPARE(track.pixel(6, 30), qRgb(125, 125, 125));
        QVERIFY(near(track.pixel(6, 22), QColor(215, 176, 176), 0));
        QVERIFY(near(track.pixel(12, 30), QColor(125, 125, 125), 0));
        // The file name, from x 22 on the baseline y + 13.
        bool text = false;
        for (int x = 22; x < 80; ++x) {
            for (int y = 23; y <= 33; ++y)
                text = text || qRed(track.pixel(x, y)) < 180;
        }
        QVERIFY(text);
    }

    void soundMarks()
    {
        Host host;
        host.editor.object->addNewSoundLayer();
        auto* sound = static_cast<LayerSound*>(host.layer(3));
        sound->loadSoundAtFrame(QStringLiteral("/nonexistent/a.wav"), 2);
        sound->loadSoundAtFrame(QStringLiteral("/nonexistent/b.wav"), 10);
        sound->frameSelected[1] = true;
        sound->frameModified[0] = true;
        sound->frameOffset = -2;
        const QImage track = host.track(3, true, 400);
        // Key 2: left 14, brush (125, 125, 125) whatever its modified flag.
        QVERIFY2(near(track.pixel(18, 30), QColor(125, 125, 125), 3), qPrintable(rgb(track.pixel(18, 30))));
        // Key 10, selected and dragged by -2: left 110 - 24 = 86.
        QVERIFY2(near(track.pixel(90, 30), QColor(60, 60, 60), 3), qPrintable(rgb(track.pixel(90, 30))));
        QVERIFY(qRed(track.pixel(114, 30)) > 200);
    }

    void hiddenLayer()
    {
        Host host;
        host.layer(0)->addImageAtFrame(5);
        host.layer(0)->visible = false;
        // A plain grey band without marks or overlay, current or not.
        for (bool selected : {true, false}) {
            const QImage row = host.track(0, selected);
            QCOMPARE(row.pixel(markCentre(5)), QColor(Qt::gray).rgb());
            QCOMPARE(row.pixel(200, 21), QColor(Qt::gray).rgb());
        }
        // Its dot is hollow in every show-all-layers mode.
        for (int mode : {0, 1, 2}) {
            QCOMPARE(host.label(0, false, mode).pixel(10, 30), QColor(Qt::lightGray).rgb());
            QVERIFY(qGray(host.label(0, true, mode).pixel(10, 30)) > 180);
        }
    }

    // The visibility dot's fill (the ellipse in (6, 24, 9, 9) for a row at y 20),
    // probed at (10, 30), where the current row's overlay is nearly clear.
    void visibilityDot_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("other, mode 0") << false << 0 << QColor(Qt::lightGray);
        QTest::newRow("other, mode 1") << false << 1 << QColor(Qt::darkGray);
        QTest::newRow("other, mode 2") << false << 2 << QColor(Qt::black);
        QTest::newRow("current, mode 0") << true << 0 << QColor(Qt::black);
        QTest::newRow("current, mode 1") << true << 1 << QColor(Qt::black);
    }

    void visibilityDot()
    {
        QFETCH(bool, current);
        QFETCH(int, mode);
        QFETCH(QColor, fill);
        Host host;
        const QImage label = host.label(0, current, mode);
        const QColor centre = label.pixel(10, 30);
        QVERIFY2(near(centre.rgb(), fill, current ? 4 : 0), qPrintable(rgb(centre.rgb())));
        // The black outline, antialiased.
        QVERIFY(qGray(label.pixel(6, 28)) < qGray(label.pixel(4, 28)) - 40);
    }

    // Rows as the plain drawing of each rectangle gives them (the band and
    // the label's background from one pixel above the row, then a mark per
    // key): drawing them faster must not change a pixel.
    void rowsAreThePlainDrawing()
    {
        Host host;
        LayerImage* layer = host.layer(0);
        for (int frame : {2, 3, 7, 12, 19})
            layer->addImageAtFrame(frame);
        layer->frameSelected[layer->getIndexAtFrame(3)] = true;
        layer->frameModified[layer->getIndexAtFrame(12)] = true;
        const QPen rowPen(QColor(100, 100, 100), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        const QPen keyPen(QColor(40, 40, 40), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

        QImage expected(240, 60, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.setPen(rowPen);
            painter.setBrush(QColor(176, 176, 215));
            painter.drawRect(0, 19, 240, 20);
            painter.setPen(keyPen);
            for (int i = 0; i < layer->framePositions.size(); ++i) {
                const int frame = layer->framePositions.at(i);
                painter.setBrush(layer->frameSelected.at(i) ? QColor(60, 60, 60)
                                 : layer->frameModified.at(i) ? QColor(255, 125, 125, 125)
                                                             : QColor(125, 125, 125, 125));
                painter.drawRect(frame * 12 - 10, 21, 10, 16);
            }
        }
        QCOMPARE(host.track(0, false), expected);

        QImage label(200, 60, QImage::Format_RGB32);
        label.fill(Qt::white);
        {
            QPainter painter(&label);
            painter.setPen(rowPen);
            painter.setBrush(Qt::lightGray);
            painter.drawRect(0, 19, 199, 20);
        }
        const QImage painted = host.label(0, false, 0);
        // Around the dot, the icon (from y 22) and the name.
        QCOMPARE(painted.copy(0, 0, 200, 22), label.copy(0, 0, 200, 22));
        QCOMPARE(painted.copy(0, 38, 200, 22), label.copy(0, 38, 200, 22));
        QCOMPARE(painted.copy(150, 0, 50, 60), label.copy(150, 0, 50, 60));
    }

    // Background, icon at x 20 and the name from x 45 on the baseline y + 13.
    void label()
    {
        Host host;
        host.layer(0)->name = QStringLiteral("Ink");
        const QImage label = host.label(0, false, 0);
        QCOMPARE(label.pixel(100, 30), QColor(Qt::lightGray).rgb());
        QCOMPARE(label.pixel(100, 19), qRgb(100, 100, 100));
        QCOMPARE(label.pixel(100, 39), qRgb(100, 100, 100));
        QRect ink;
        QRect icon;
        for (int y = 20; y < 39; ++y) {
            for (int x = 1; x < 198; ++x) {
                const QRgb pixel = label.pixel(x, y);
                if (x >= 45 && qGray(pixel) < 100)
                    ink |= QRect(x, y, 1, 1);
                if (x >= 17 && x < 45 && pixel != QColor(Qt::lightGray).rgb())
                    icon |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.left() <= 47 && ink.bottom() <= 33 && ink.bottom() >= 32, qPrintable(QStringLiteral("%1,%2").arg(ink.left()).arg(ink.bottom())));
        QVERIFY2(icon.left() >= 20 && icon.top() >= 22 && icon.right() < 36, qPrintable(QStringLiteral("%1,%2 %3").arg(icon.left()).arg(icon.top()).arg(icon.right())));
    }
};

TARVIK_GUI_TEST_MAIN(TestLayerRows)
#include "tst_layerrows.moc"
