#include <QMessageBox>
#include <QPixmapCache>
#include <QtTest>

#include <cmath>

#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "gaussiangradient.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

// What the canvas shows: the composed picture (background, layers, onion
// skins, pending move), the overlays over it, and when it is composed again.
class TestCanvasRendering : public QObject
{
    Q_OBJECT

    // A shown canvas, 400 x 300 unless said otherwise: canvas point (0, 0)
    // is pixel (200, 150).
    struct Host : guitest::CanvasHost
    {
        explicit Host(QSize size = QSize(400, 300)) { show(size.width(), size.height()); }
        // A key of the bitmap layer holding one square (canvas units).
        void square(int frame, QRect rect, QColor colour)
        {
            bitmap()->addImageAtFrame(frame);
            *bitmap()->getBitmapImageAtFrame(frame) = BitmapImage(nullptr, rect, colour);
        }
        // The picture as the next paint leaves it.
        QImage picture()
        {
            canvas()->repaint();
            return canvas()->getCanvas().toImage();
        }
        QImage screen()
        {
            canvas()->repaint();
            return canvas()->grab().toImage();
        }
        qint64 pictureKey()
        {
            canvas()->repaint();
            return canvas()->getCanvas().cacheKey();
        }
    };

    static QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
    // Within 2 per channel (Qt's opacity is in 256ths).
    static bool near(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
               && std::abs(a.blue() - b.blue()) <= 2;
    }
    // `colour` over white at `opacity`.
    static QColor overWhite(QColor colour, double opacity)
    {
        auto mix = [opacity](int c) { return int(std::lround(c * opacity + 255 * (1 - opacity))); };
        return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
    }
    static QString describe(QColor c) { return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    void init()
    {
        guitest::resetSettings();
        QPixmapCache::clear();
    }

    // --- Backgrounds --------------------------------------------------------

    void checkerboard()
    {
        const QBrush brush = ScribbleArea::getBackgroundBrush("checkerboard");
        QCOMPARE(brush.style(), Qt::TexturePattern);
        const QImage tile = brush.textureImage();
        QCOMPARE(tile.size(), QSize(16, 16));
        const QColor light(255, 255, 255), dark(220, 220, 220);
        QCOMPARE(at(tile, 0, 0), dark);
        QCOMPARE(at(tile, 7, 7), dark);
        QCOMPARE(at(tile, 8, 0), light);
        QCOMPARE(at(tile, 0, 8), light);
        QCOMPARE(at(tile, 8, 8), dark);
        QCOMPARE(at(tile, 15, 15), dark);

        // The texture moves with the view: canvas (0, 0) is the tile's corner.
        Host host;
        host.canvas()->setBackground(1);
        QCOMPARE(QSettings("Tarvik", "Tarvik").value("background").toString(), QString("checkerboard"));
        const QImage picture = host.picture();
        QCOMPARE(at(picture, 200, 150), dark);
        QCOMPARE(at(picture, 208, 150), light);
        QCOMPARE(at(picture, 192, 150), light);
        QCOMPARE(at(picture, 192, 142), dark);
    }

    void backgrounds_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("white") << 2 << "white";
        QTest::newRow("grey") << 3 << "grey";
        QTest::newRow("dots") << 4 << "dots";
        QTest::newRow("weave") << 5 << "weave";
    }

    // Each background fills the canvas with its brush; the pictures come
    // from the resource bundle.
    void backgrounds()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        const QBrush brush = ScribbleArea::getBackgroundBrush(name);
        Host host;
        host.canvas()->setBackground(number);
        const QImage picture = host.picture();
        if (brush.style() == Qt::TexturePattern) {
            const QImage tile = brush.textureImage();
            QVERIFY(!tile.isNull());
            // Canvas (0, 0) at pixel (200, 150) is the tile's top-left.
            for (QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(tile.width() - 1, tile.height() - 1)})
                QCOMPARE(at(picture, 200 + p.x(), 150 + p.y()), at(tile, p.x(), p.y()));
        } else {
            QCOMPARE(at(picture, 10, 10), brush.color());
            QCOMPARE(at(picture, 390, 290), brush.color());
        }
        QVERIFY(!ScribbleArea::getBackgroundBrush("grid").textureImage().isNull());
        QCOMPARE(ScribbleArea::getBackgroundBrush("Grey").color(), QColor(Qt::white));
    }

    // --- Layers and onion skins --------------------------------------------

    void layerOpacities_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("current");
        QTest::addColumn<double>("bitmap");
        QTest::addColumn<double>("vector");
        QTest::newRow("mode 1, bitmap current") << 1 << 0 << 1.0 << 0.4;
        QTest::newRow("mode 1, vector current") << 1 << 1 << 0.4 << 1.0;
        QTest::newRow("mode 1, camera current") << 1 << 2 << 1.0 << 1.0;
        QTest::newRow("mode 2") << 2 << 0 << 1.0 << 1.0;
        QTest::newRow("mode 0, bitmap current") << 0 << 0 << 1.0 << 0.0;
        QTest::newRow("mode 0, camera current") << 0 << 2 << 0.0 << 0.0;
    }

    // Other layers faded (mode 1), opaque (mode 2) or left out (mode 0); with
    // a camera layer current every layer is opaque.
    void layerOpacities()
    {
        QFETCH(int, mode);
        QFETCH(int, current);
        QFETCH(double, bitmap);
        QFETCH(double, vector);
        Host host;
        *host.bitmap()->getBitmapImageAtFrame(1) = BitmapImage(nullptr, QRect(-50, -50, 40, 40), QColor(Qt::red));
        BezierCurve curve(QList<QPointF>{QPointF(20, 20), QPointF(40, 20), QPointF(60, 20)});
        curve.setWidth(12);
        curve.setColourNumber(0);
        curve.setVariableWidth(false);
        host.vector()->getVectorImageAtFrame(1)->addCurve(curve, 1.0);
        const QColor ink = host.editor.object->getColour(0).colour;
        while (host.canvas()->showAllLayers() != mode)
            host.canvas()->toggleShowAllLayers();
        host.editor.setCurrentLayer(current);
        const QImage picture = host.picture();
        const QColor bitmapPixel = at(picture, 200 - 30, 150 - 30);
        const QColor vectorPixel = at(picture, 200 + 40, 150 + 20);
        QVERIFY2(near(bitmapPixel, overWhite(Qt::red, bitmap)), qPrintable(describe(bitmapPixel)));
        QVERIFY2(near(vectorPixel, overWhite(ink, vector)), qPrintable(describe(vectorPixel)));
    }

    void onionSkins_data()
    {
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::addColumn<bool>("current");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        // Current layer: the skins at the onion percentage (50); another
        // layer: at that times 0.4.
        QTest::newRow("previous") << true << false << true << 0.5 << 0.0;
        QTest::newRow("next") << false << true << true << 0.0 << 0.5;
        QTest::newRow("both") << true << true << true << 0.5 << 0.5;
        QTest::newRow("none") << false << false << true << 0.0 << 0.0;
        QTest::newRow("both, another layer") << true << true << false << 0.2 << 0.2;
    }

    // Keys at 1, 5 and 9, frame 6: the skins are the keys at 1 and 9 (offsets
    // count keys, not frames); the key itself is at the layer's opacity.
    void onionSkins()
    {
        QFETCH(bool, previous);
        QFETCH(bool, next);
        QFETCH(bool, current);
        QFETCH(double, first);
        QFETCH(double, last);
        Host host;
        host.square(1, QRect(-60, 0, 20, 20), Qt::red);
        host.square(5, QRect(-20, 0, 20, 20), Qt::green);
        host.square(9, QRect(20, 0, 20, 20), Qt::blue);
        host.canvas()->toggleOnionPrev(previous);
        host.canvas()->toggleOnionNext(next);
        host.editor.setCurrentLayer(current ? 0 : 1);
        host.editor.scrubTo(6);
        const QImage picture = host.picture();
        const QColor one = at(picture, 150, 160), five = at(picture, 190, 160), nine = at(picture, 230, 160);
        QVERIFY2(near(one, overWhite(Qt::red, first)), qPrintable(describe(one)));
        QVERIFY2(near(five, overWhite(Qt::green, current ? 1.0 : 0.4)), qPrintable(describe(five)));
        QVERIFY2(near(nine, overWhite(Qt::blue, last)), qPrintable(describe(nine)));
    }

    // The second and third keys away take their own percentages, and the
    // farther skin lies over the nearer one.
    void fartherSkinsOverNearer()
    {
        Host host;
        host.editor.onionLayer2Opacity = 40;
        host.editor.onionLayer3Opacity = 0;
        host.square(1, QRect(0, 0, 20, 20), Qt::blue);
        host.square(2, QRect(0, 0, 20, 20), Qt::red);
        host.square(3, QRect(50, 0, 20, 20), Qt::green);
        host.square(4, QRect(90, 0, 20, 20), Qt::green);
        host.editor.scrubTo(4);
        const QImage picture = host.picture();
        // Key 3 at 50 %, key 2 at 40 % over it... key 2 and key 1 share a
        // square: key 1 (3 away, 0 %) is absent, key 2 (2 away) at 40 %.
        QVERIFY(near(at(picture, 210, 160), overWhite(Qt::red, 0.4)));
        QVERIFY(near(at(picture, 260, 160), overWhite(Qt::green, 0.5)));
        host.editor.onionLayer3Opacity = 30;
        host.canvas()->updateAllFrames();
        const QImage both = host.picture();
        // Red at 40 % first, then blue (farther) at 30 % over it.
        const QColor red = overWhite(Qt::red, 0.4);
        const QColor expected(int(std::lround(red.red() * 0.7)), int(std::lround(red.green() * 0.7)),
                              int(std::lround(red.blue() * 0.7 + 255 * 0.3)));
        QVERIFY2(near(at(both, 210, 160), expected), qPrintable(describe(at(both, 210, 160))));
    }

    // Hidden layers are not composed; a layer without a key at the frame
    // draws nothing, onion skins included.
    void hiddenAndKeylessLayers()
    {
        Host host;
        host.square(1, QRect(0, 0, 20, 20), Qt::red);
        host.bitmap()->visible = false;
        host.canvas()->updateAllFrames();
        QCOMPARE(at(host.picture(), 210, 160), QColor(Qt::white));
        host.bitmap()->visible = true;
        host.square(3, QRect(0, 0, 20, 20), Qt::blue);
        host.bitmap()->removeImageAtFrame(1);
        host.canvas()->toggleOnionNext(true);
        host.editor.scrubTo(2);
        QCOMPARE(at(host.picture(), 210, 160), QColor(Qt::white));
    }

    // A pending move of a bitmap selection: the pixels leave their place and
    // show at the new one; a recomposition of a part leaves the rest as it was.
    void pendingBitmapMove()
    {
        Host host;
        // Raw premultiplied pixels: half-transparent red.
        host.square(1, QRect(0, 0, 40, 20), QColor(128, 0, 0, 128));
        ScribbleArea* canvas = host.canvas();
        canvas->setSelection(QRectF(0, 0, 20, 20), true);
        canvas->tempTransformedSelectionRect = QRectF(60, 0, 20, 20);
        canvas->updateAllFrames();
        const QImage moved = host.picture();
        const QColor half = overWhite(Qt::red, 128 / 255.0);
        QCOMPARE(at(moved, 210, 160), QColor(Qt::white));
        QVERIFY2(near(at(moved, 230, 160), half), qPrintable(describe(at(moved, 230, 160))));
        QVERIFY2(near(at(moved, 270, 160), half), qPrintable(describe(at(moved, 270, 160))));
        canvas->useFrameCache = false;
        // Rows 140 .. 179 from x 0 to 49: the key's rows, left of its pixels.
        canvas->updateCanvas(1, QRect(0, 140, 50, 40));
        const QImage again = canvas->getCanvas().toImage();
        QCOMPARE(at(again, 230, 160), at(moved, 230, 160));
        QCOMPARE(at(again, 270, 160), at(moved, 270, 160));
    }

    // --- Overlays -----------------------------------------------------------

    // The shade outside the camera's view, its outline and the border; the
    // bottom band starts on the view's last row. Drawn during playback too.
    void cameraFrame()
    {
        Host host(QSize(800, 600));
        host.editor.setCurrentLayer(2);
        for (bool playing : {false, true}) {
            host.editor.playing = playing;
            const QImage screen = host.screen();
            const QColor shade = overWhite(Qt::black, 160 / 255.0);
            // View (80, 60) to (719, 539).
            for (QPoint p : {QPoint(400, 30), QPoint(400, 539), QPoint(400, 570), QPoint(40, 300), QPoint(760, 300)})
                QVERIFY2(near(at(screen, p.x(), p.y()), shade), qPrintable(describe(at(screen, p.x(), p.y()))));
            QCOMPARE(at(screen, 400, 300), QColor(Qt::white));
            QCOMPARE(at(screen, 80, 300), QColor(Qt::black));
            QCOMPARE(at(screen, 400, 60), QColor(Qt::black));
            QCOMPARE(at(screen, 720, 300), QColor(Qt::black));
            QCOMPARE(at(screen, 0, 300), QColor(Qt::gray));
            QCOMPARE(at(screen, 799, 300), QColor(Qt::gray));
        }
    }

    // Edge shadows darken towards the top and left edges (12 pixels deep)
    // and the bottom and right ones (8 pixels); none during playback.
    void edgeShadows()
    {
        Host host;
        host.canvas()->setShadows(1);
        const QImage screen = host.screen();
        auto grey = [&](int x, int y) { return at(screen, x, y).red(); };
        QVERIFY(grey(200, 2) < grey(200, 6) && grey(200, 6) < grey(200, 10) && grey(200, 10) < 255);
        QCOMPARE(grey(200, 13), 255);
        QVERIFY(grey(2, 150) < grey(6, 150) && grey(6, 150) < 255);
        QVERIFY(grey(200, 297) < grey(200, 294) && grey(200, 294) < 255);
        QCOMPARE(grey(200, 290), 255);
        QVERIFY(grey(397, 150) < grey(394, 150));
        // The gradient's strongest stop: qRound(255 x 0.15) = 38.
        QLinearGradient gradient(0, 0, 0, 12);
        setGaussianGradient(gradient, Qt::black, 0.15, 0);
        QCOMPARE(gradient.stops().first().second.alpha(), 38);
        QCOMPARE(gradient.stops().last().second.alpha(), 0);
        host.editor.playing = true;
        QCOMPARE(at(host.screen(), 200, 6).red(), 255);
    }

    void gaussianGradient()
    {
        QLinearGradient gradient(0, 0, 1, 0);
        setGaussianGradient(gradient, QColor(10, 20, 30), 1.0, 0.5);
        const QGradientStops stops = gradient.stops();
        QCOMPARE(stops.size(), 12);
        QCOMPARE(stops.at(0).first, 0.0);
        QCOMPARE(stops.at(0).second.alpha(), 255);
        QCOMPARE(stops.at(1).first, 0.5);
        QCOMPARE(stops.at(1).second.alpha(), 255);
        QVERIFY(std::abs(stops.at(2).first - 0.55) < 1e-12);
        QCOMPARE(stops.at(2).second.alpha(), 245);
        QVERIFY(std::abs(stops.at(10).first - 0.95) < 1e-12);
        QCOMPARE(stops.at(10).second.alpha(), 10);
        QCOMPARE(stops.at(11).first, 1.0);
        QCOMPARE(stops.at(11).second, QColor(10, 20, 30, 0));
    }

    void selectionFrame_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("shown");
        QTest::newRow("drawn down and right") << QRectF(10, 10, 40, 30) << true;
        QTest::newRow("drawn up and left") << QRectF(50, 40, -40, -30) << true;
        QTest::newRow("no width") << QRectF(10, 10, 0, 30) << false;
    }

    // A dashed frame with corner handles around a bitmap selection, also
    // while the band is drawn up and left; a band without width shows none.
    void selectionFrame()
    {
        QFETCH(QRectF, rect);
        QFETCH(bool, shown);
        Host host;
        host.canvas()->setSelection(rect, true);
        host.canvas()->updateFrame();
        const QImage screen = host.screen();
        // Corner (210, 160): the handle, gray inside a black line.
        QCOMPARE(at(screen, 209, 159) == QColor(Qt::gray), shown);
        QCOMPARE(at(screen, 207, 157) == QColor(Qt::black), shown);
        QCOMPARE(at(host.picture(), 209, 159), QColor(Qt::white));
        host.editor.playing = true;
        QCOMPARE(at(host.screen(), 209, 159), QColor(Qt::white));
    }

    // The move tool's hovered curve is outlined 1.2 pixels to each side on
    // screen whatever the zoom: the width is divided by the view's scale,
    // not by its determinant (at zoom 4 that gave a quarter of it).
    void hoveredCurveOutline()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        BezierCurve curve(QList<QPointF>{QPointF(-20, 0), QPointF(0, 0), QPointF(20, 0)});
        curve.setWidth(1);
        host.vector()->getVectorImageAtFrame(1)->addCurve(curve, 1.0);
        ScribbleArea* canvas = host.canvas();
        canvas->setCurrentTool(MOVE);
        canvas->setMyView(QTransform::fromScale(4, 4));
        canvas->updateAllFrames();
        canvas->closestCurves << 0;
        canvas->repaint();
        const BitmapImage* buffer = canvas->getBufferImage();
        QVERIFY(buffer->width() > 0);
        // Coverage across the outline at the middle of the curve (pixel
        // column 200, widget pixels): 2.4 of fill and the half-pixel pen.
        const int x = 200 - buffer->left();
        double coverage = 0;
        for (int y = 0; y < buffer->height(); ++y)
            coverage += qAlpha(buffer->image->pixel(x, y)) / 255.0;
        QVERIFY2(coverage > 2.6 && coverage < 3.2, qPrintable(QString::number(coverage)));
    }

    // grid() shows the grid picture once, from the paint event.
    void gridOverlay()
    {
        Host host;
        const QImage grid(":background/grid.jpg");
        QVERIFY(!grid.isNull());
        host.canvas()->grid();
        const QImage screen = host.canvas()->grab().toImage();
        for (QPoint p : {QPoint(0, 0), QPoint(17, 33), QPoint(64, 5)})
            QCOMPARE(at(screen, 100 + p.x(), 100 + p.y()), at(grid, p.x(), p.y()));
        QCOMPARE(at(host.screen(), 100 + 64, 100 + 5), QColor(Qt::white));

        // The menu command resets the view first and asks its question.
        host.canvas()->setMyView(QTransform::fromTranslate(30, 0));
        QString question;
        guitest::answerModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            question = box->text();
            box->accept();
        });
        host.editor.gridview();
        QCOMPARE(question, QString("Would you like to add a camera layer?"));
        QCOMPARE(host.canvas()->getMyView(), QTransform());
    }

    // --- Cache rules ----------------------------------------------------------

    // A repaint, or a frame that shows the same keys, takes the cached
    // picture; another key, the view or the size composes anew.
    void whatComposesAgain()
    {
        Host host;
        host.square(1, QRect(0, 0, 20, 20), Qt::red);
        host.square(5, QRect(0, 0, 20, 20), Qt::blue);
        host.canvas()->updateAllFrames();
        const qint64 first = host.pictureKey();
        QPixmap cached;
        QVERIFY(QPixmapCache::find(ScribbleArea::frameCacheKey(1), &cached));
        QCOMPARE(cached.cacheKey(), first);
        QCOMPARE(host.pictureKey(), first);
        host.editor.scrubTo(4);
        QCOMPARE(host.pictureKey(), first);
        QVERIFY(!QPixmapCache::find(ScribbleArea::frameCacheKey(4), &cached));

        host.editor.scrubTo(5);
        const qint64 fifth = host.pictureKey();
        QVERIFY(fifth != first);
        QCOMPARE(at(host.canvas()->getCanvas().toImage(), 210, 160), QColor(Qt::blue));
        host.editor.scrubTo(8);
        QCOMPARE(host.pictureKey(), fifth);
        host.editor.scrubTo(2);
        QCOMPARE(host.pictureKey(), first);

        host.canvas()->zoom();
        const qint64 zoomed = host.pictureKey();
        QVERIFY(zoomed != first);
        host.editor.resize(420, 300);
        QTRY_COMPARE(host.canvas()->size(), QSize(420, 300));
        QVERIFY(host.pictureKey() != zoomed);
        QCOMPARE(host.canvas()->getCanvas().size(), QSize(420, 300));
    }

    // A camera moves the view between frames that share a key frame: the
    // cached picture of another view is not taken.
    void cameraViewBetweenKeys()
    {
        Host host;
        host.square(1, QRect(0, 0, 20, 20), Qt::red);
        host.camera()->loadImageAtFrame(1, QTransform());
        host.camera()->loadImageAtFrame(11, QTransform::fromTranslate(100, 0));
        host.editor.frameList = {1};
        host.editor.setCurrentLayer(2);
        QCOMPARE(at(host.picture(), 210, 160), QColor(Qt::red));
        host.editor.scrubTo(6);
        const QImage moved = host.picture();
        QCOMPARE(at(moved, 260, 160), QColor(Qt::red));
        QCOMPARE(at(moved, 210, 160), QColor(Qt::white));
        QVERIFY(std::abs(host.canvas()->pixelToPoint(QPointF(260, 160)).x() - 10) < 1e-9);
    }

    // On a miss the whole picture is composed before it is cached, even
    // when only a corner of the widget is to be painted.
    void missComposesTheWholePicture()
    {
        Host host;
        host.square(1, QRect(0, 0, 20, 20), Qt::red);
        host.canvas()->updateAllFrames();
        host.canvas()->repaint(QRect(0, 0, 10, 10));
        QPixmap cached;
        QVERIFY(QPixmapCache::find(ScribbleArea::frameCacheKey(1), &cached));
        QCOMPARE(at(cached.toImage(), 210, 160), QColor(Qt::red));
        QCOMPARE(at(cached.toImage(), 390, 290), QColor(Qt::white));
    }

    // Before every key frame there is no key to cache under: the picture is
    // composed and nothing is cached.
    void noKeyFrameBeforeTheFrame()
    {
        Host host;
        host.square(1, QRect(0, 0, 20, 20), Qt::red);
        host.editor.frameList = {5};
        host.editor.scrubTo(2);
        QCOMPARE(host.editor.getLastFrameAtFrame(2), -1);
        QCOMPARE(at(host.picture(), 210, 160), QColor(Qt::red));
        QPixmap cached;
        QVERIFY(!QPixmapCache::find(ScribbleArea::frameCacheKey(-1), &cached));
        QVERIFY(!QPixmapCache::find(ScribbleArea::frameCacheKey(5), &cached));
        host.canvas()->updateFrame(2);
    }

    // A vector raster is drawn again only when its frame, the view, the size
    // or the rendering switches change: not for a repaint, a full refresh or
    // a scrub between frames of the same key.
    void vectorRastersAreKept()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        BezierCurve curve(QList<QPointF>{QPointF(0, 0), QPointF(30, 10), QPointF(60, 0)});
        curve.setWidth(4);
        VectorImage* frame = host.vector()->getVectorImageAtFrame(1);
        frame->addCurve(curve, 1.0);
        auto raster = [&] { return host.vector()->rasterImages.at(0)->cacheKey(); };
        host.picture();
        const qint64 drawn = raster();
        QCOMPARE(host.vector()->rasterImages.at(0)->size(), QSize(400, 300));
        host.picture();
        host.canvas()->updateAllFrames();
        host.picture();
        host.editor.scrubTo(3);
        host.picture();
        QCOMPARE(raster(), drawn);

        host.canvas()->zoom();
        host.picture();
        const qint64 zoomed = raster();
        QVERIFY(zoomed != drawn);
        host.canvas()->toggleThinLines();
        host.picture();
        const qint64 thin = raster();
        QVERIFY(thin != zoomed);
        frame->setModified(true);
        host.canvas()->updateFrame();
        host.picture();
        QVERIFY(raster() != thin);
    }

    // Once idle after a composition the canvas draws the rasters the next step
    // either way needs, so that the step only composes.
    void rastersAreDrawnAhead()
    {
        Host host;
        LayerVector* layer = host.vector();
        for (int frame = 2; frame <= 12; ++frame) {
            layer->addImageAtFrame(frame);
            BezierCurve curve(QList<QPointF>{QPointF(frame, 0), QPointF(frame, 30), QPointF(frame, 60)});
            curve.setWidth(2);
            layer->getVectorImageAtFrame(frame)->addCurve(curve, 1.0);
        }
        host.editor.onionLayer2Opacity = 30;
        host.editor.onionLayer3Opacity = 20;
        host.canvas()->toggleOnionNext(true);
        host.editor.scrubTo(6);
        host.picture();
        const QSize size = host.canvas()->size();
        // Shown: keys 3 .. 9 (indices 2 .. 8); ahead: 2 and 10 (indices 1, 9).
        QVERIFY(!layer->rasterIsCurrent(1, size));
        QVERIFY(!layer->rasterIsCurrent(9, size));
        QTRY_VERIFY(layer->rasterIsCurrent(9, size));
        QVERIFY(layer->rasterIsCurrent(1, size));
        QVERIFY(!layer->rasterIsCurrent(10, size));
        QList<qint64> keys;
        for (const QImage* raster : layer->rasterImages)
            keys << raster->cacheKey();
        host.editor.scrubTo(7);
        host.picture();
        for (int index = 3; index <= 9; ++index)
            QCOMPARE(layer->rasterImages.at(index)->cacheKey(), keys.at(index));
    }

    // The rasters of keys far from the frame are let go: the memory of a long
    // animation stays bounded.
    void farRastersAreReleased()
    {
        Host host;
        LayerVector* layer = host.vector();
        for (int frame = 2; frame <= 30; ++frame)
            layer->addImageAtFrame(frame);
        host.editor.setCurrentLayer(1);
        host.editor.onionLayer2Opacity = 30;
        host.editor.onionLayer3Opacity = 20;
        host.canvas()->toggleOnionNext(true);
        const qint64 one = 400 * 300 * 4;
        qint64 most = 0;
        for (int frame = 1; frame <= 30; ++frame) {
            host.editor.scrubTo(frame);
            host.picture();
            most = qMax(most, layer->rasterBytes());
        }
        // Three keys on each side, the key, and one more on each side.
        QVERIFY2(most <= 9 * one + 30 * 16, qPrintable(QString::number(most)));
        QVERIFY(most >= 7 * one);
        // Frame 30's key, its skins (frames 27 .. 29) and one more are kept.
        int drawn = 0;
        for (const QImage* raster : layer->rasterImages)
            drawn += raster->size() == QSize(400, 300) ? 1 : 0;
        QCOMPARE(drawn, 5);
    }
};

TARVIK_GUI_TEST_MAIN(TestCanvasRendering)
#include "tst_canvasrendering.moc"
