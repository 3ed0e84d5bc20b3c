#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QtTest>

#include "bitmapimage.h"
#include "blitrect.h"
#include "brushtool.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

namespace {

// Layers bottom first, from a string: 'b' bitmap, 'v' vector.
Object* documentOf(const QString& kinds)
{
    auto* object = new Object();
    for (QChar kind : kinds) {
        if (kind == QLatin1Char('b'))
            object->addNewBitmapLayer();
        else
            object->addNewVectorLayer();
    }
    object->loadDefaultPalette();
    return object;
}

// A box outline, 3 wide, about the origin with corners at +-30, on a key
// covering -40 .. 40: the lines a follow-contour dab must stop at.
BitmapImage boxLines(Object* object)
{
    QImage picture(80, 80, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(QRect(10, 10, 60, 60));
    painter.end();
    return BitmapImage(object, QRect(-40, -40, 80, 80), picture);
}

// Paint events of a widget, by their rectangles.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent*>(event)->rect();
        return false;
    }
    QList<QRect> rects;
};

}

// The stroke buffer: the commit into the key with the tool's composition,
// its failures, the follow-contour brush's dabs and target, repaints.
class TestStrokeBuffer : public QObject
{
    Q_OBJECT

    struct Host : guitest::CanvasHost
    {
        Host() { show(400, 300); }
        explicit Host(const QString& kinds, int current)
        {
            editor.setObject(documentOf(kinds));
            editor.resetUI();
            editor.setCurrentLayer(current);
            show(400, 300);
        }
        BitmapImage* keyOf(int layer) const
        {
            return static_cast<LayerBitmap*>(editor.object->getLayer(layer))->getLastBitmapImageAtFrame(1, 0);
        }
        void brushStroke(QPointF from, QPointF to)
        {
            const QPointF centre(200, 150);
            guitest::drawStroke(canvas(), guitest::strokeLine(from + centre, to + centre, 10));
        }
    };

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    void init()
    {
        guitest::resetSettings();
        QPixmapCache::clear();
    }

    void blitRect()
    {
        BlitRect blit;
        QVERIFY(!blit.initialised);
        blit.extend(QPoint(5, 5));
        QVERIFY(blit.initialised);
        QCOMPARE(blit.rect, QRect(5, 5, 1, 1));
        blit.extend(QPoint(2, 9));
        QCOMPARE(blit.rect, QRect(QPoint(2, 5), QPoint(5, 9)));
    }

    void followContour_data()
    {
        QTest::addColumn<QString>("layers");
        QTest::addColumn<int>("current");
        // The layer the stroke goes into.
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("keyBelowAtFrame");
        QTest::newRow("into the bitmap layer below") << "bb" << 1 << 0 << true;
        QTest::newRow("lowest layer") << "bb" << 0 << 0 << true;
        QTest::newRow("above a vector layer") << "vb" << 1 << 1 << true;
        QTest::newRow("below without a key here") << "bb" << 1 << 1 << false;
    }
    // Follow-contour dabs stop at the current layer's lines, which never
    // grow or change; the stroke goes into the bitmap layer below (else the
    // current one), whose key is marked modified and recorded for undo.
    void followContour()
    {
        QFETCH(QString, layers);
        QFETCH(int, current);
        QFETCH(int, target);
        QFETCH(bool, keyBelowAtFrame);
        Host host(layers, current);
        Object* object = host.editor.object;
        auto* lines = static_cast<LayerBitmap*>(object->getLayer(current));
        *lines->getBitmapImageAtFrame(1) = boxLines(object);
        if (!keyBelowAtFrame) {
            auto* below = static_cast<LayerBitmap*>(object->getLayer(0));
            below->addImageAtFrame(5);
            below->removeImageAtFrame(1);
        }
        for (int i = 0; i < object->getLayerCount(); ++i)
            static_cast<LayerImage*>(object->getLayer(i))->frameModified[0] = false;
        const BitmapImage linesBefore = *lines->getBitmapImageAtFrame(1);

        host.editor.setTool(BRUSH);
        host.editor.setBitmapColour(QColor(0, 200, 0));
        host.canvas()->setFollowContour(true);
        QCOMPARE(host.canvas()->strokeTargetLayer(), target);
        host.brushStroke(QPointF(-10, 0), QPointF(10, 0));

        BitmapImage* painted = host.keyOf(target);
        QVERIFY(qAlpha(painted->pixel(0, 0)) > 0);
        QVERIFY(qAlpha(painted->pixel(20, 0)) > 0);
        // Within the dab's reach (one dab at 4.75, 83 wide) but outside the box.
        QCOMPARE(qAlpha(painted->pixel(36, 0)), 0);
        QCOMPARE(qAlpha(painted->pixel(4, 36)), 0);
        if (target != current) {
            const BitmapImage* linesAfter = lines->getBitmapImageAtFrame(1);
            QCOMPARE(linesAfter->boundaries, linesBefore.boundaries);
            QCOMPARE(*linesAfter->image, *linesBefore.image);
        }
        auto* targetLayer = static_cast<LayerImage*>(object->getLayer(target));
        QCOMPARE(targetLayer->frameModified.at(targetLayer->getLastIndexAtFrame(1)), true);
        if (target != current)
            QCOMPARE(lines->frameModified.at(0), false);
        QCOMPARE(host.editor.lastModifiedLayer, target);

        host.editor.undo();
        QCOMPARE(qAlpha(host.keyOf(target)->pixel(0, 0)), 0);
        QCOMPARE(*lines->getBitmapImageAtFrame(1)->image, *linesBefore.image);
    }

    // A follow-contour dab with no bitmap key under it is dropped.
    void followContourDabWithoutAKey()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.canvas()->setFollowContour(true);
        QTest::ignoreMessage(QtDebugMsg, "NULL image pointer! 1 1");
        host.canvas()->drawBrush(QPointF(0, 0), 20, 0.5, Qt::red, 1.0);
        QVERIFY(host.canvas()->getBufferImage()->boundaries.isEmpty());
    }

    // A plain dab: the gradient's colour at the centre, nothing beyond the radius.
    void brushDab()
    {
        Host host;
        host.canvas()->drawBrush(QPointF(10, 10), 20, 0.5, QColor(0, 0, 255), 1.0);
        BitmapImage* buffer = host.canvas()->getBufferImage();
        QCOMPARE(buffer->boundaries, QRect(0, 0, 20, 20));
        QCOMPARE(buffer->pixel(10, 10), qRgb(0, 0, 255));
        QCOMPARE(buffer->pixel(0, 0), 0u);
        QCOMPARE(host.canvas()->getBufferDamage(), QRect(0, 0, 20, 20));
    }

    // Without a current layer the commit does nothing and the buffer keeps
    // its stroke; without a key it drops the stroke and still reports.
    void commitFailures()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        QSignalSpy modifications(canvas, qOverload<>(&ScribbleArea::modification));
        QPainterPath path(QPointF(0, 0));
        path.lineTo(20, 0);
        canvas->drawPath(path, QPen(Qt::red, 2), Qt::NoBrush, QPainter::CompositionMode_Source);

        host.editor.currentLayer = 7;
        canvas->paintBitmapBuffer();
        QVERIFY(!canvas->getBufferImage()->boundaries.isEmpty());
        QCOMPARE(modifications.count(), 0);

        host.editor.currentLayer = 0;
        host.bitmap()->removeImageAtFrame(1);
        canvas->paintBitmapBuffer();
        QVERIFY(canvas->getBufferImage()->boundaries.isEmpty());
        QCOMPARE(modifications.count(), 1);
    }

    // The commit drops the key's cached picture and recomposes only around
    // the stroke; the picture shows the stroke.
    void commitRecomposesTheStroke()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        canvas->repaint();
        QVERIFY(QPixmapCache::find(ScribbleArea::frameCacheKey(1), nullptr));
        const QRgb background = canvas->getCanvas().toImage().pixel(200, 170);
        host.editor.setTool(PEN);
        canvas->getTool(PEN)->properties.width = 6;
        host.editor.setBitmapColour(QColor(0, 0, 255));
        host.brushStroke(QPointF(-50, 0), QPointF(50, 0));
        QVERIFY(!QPixmapCache::find(ScribbleArea::frameCacheKey(1), nullptr));
        QVERIFY(!canvas->useFrameCache);
        QCOMPARE(canvas->getCanvas().toImage().pixel(200, 150), qRgb(0, 0, 255));
        QCOMPARE(canvas->getCanvas().toImage().pixel(200, 170), background);
    }

    // During a stroke only the damaged rectangles are repainted, in widget
    // pixels through the view (here zoomed 4 times).
    void strokeRepaintsOnlyTheDamage()
    {
        Host host;
        ScribbleArea* canvas = host.canvas();
        canvas->setMyView(QTransform::fromScale(4, 4));
        canvas->setView();
        canvas->repaint();
        host.editor.setTool(PEN);
        canvas->getTool(PEN)->properties.width = 2;
        auto send = [canvas](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, canvas->mapToGlobal(at.toPoint()), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas, &event);
        };
        send(QEvent::MouseMove, QPointF(100, 150), Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, QPointF(100, 150), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, QPointF(110, 150), Qt::NoButton, Qt::LeftButton);
        PaintLog log(canvas);
        for (int x = 120; x <= 300; x += 10) {
            send(QEvent::MouseMove, QPointF(x, 150), Qt::NoButton, Qt::LeftButton);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QVERIFY(!log.rects.isEmpty());
        for (const QRect& rect : qAsConst(log.rects)) {
            // A segment of 10 pixels (2.5 units), pen 2 units: margin 4 units.
            QVERIFY2(rect.width() <= 10 + 2 * 4 * 4 + 8 && rect.height() <= 2 * 4 * 4 + 8,
                     qPrintable(QStringLiteral("%1 x %2").arg(rect.width()).arg(rect.height())));
        }
        // The buffer is drawn through the view: the line is 8 pixels wide.
        const QImage shown = canvas->grab().toImage();
        QCOMPARE(shown.pixel(200, 153), shown.pixel(200, 146));
        QVERIFY(shown.pixel(200, 153) != shown.pixel(200, 160));
        send(QEvent::MouseButtonRelease, QPointF(300, 150), Qt::LeftButton, Qt::NoButton);
    }
};

TARVIK_GUI_TEST_MAIN(TestStrokeBuffer)
#include "tst_strokebuffer.moc"
