/*
 * Checks that drawn strokes survive a round trip through a document file, using two main windows
 * in turn. Strokes are laid out in canvas pixels, and the middle of each is converted to a
 * document point that outlives the first window. Two helpers look for ink or a curve at those
 * points, once before saving and again in the second window. The first window must be gone before
 * the second opens, so what is found then comes from disk.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "bitmapimage.h"
#include "dialoganswers.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "mainwindow2.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

// A user's session in one process: the main window drawn on with the pointer,
// one stroke on the bitmap layer and one on the vector layer, saved, closed,
// opened again; both strokes are in the document read back.
class TestDrawSaveOpen : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A horizontal stroke through the canvas's centre, `dy` pixels below it.
    static QList<QPointF> line(ScribbleArea* canvas, int dy)
    {
        const QPointF centre(canvas->width() / 2, canvas->height() / 2 + dy);
        return guitest::strokeLine(centre + QPointF(-60, 0), centre + QPointF(60, 0), 20);
    }

    // Whether the bitmap key shows ink at the canvas point.
    static bool inkAt(const BitmapImage* key, QPointF point)
    {
        // Rounding down finds the pixel that holds the point on the negative side too: -0.5
        // belongs to pixel -1, where a cast to int would give 0.
        return key && qAlpha(key->pixel(qFloor(point.x()), qFloor(point.y()))) > 0;
    }
    // Whether a stroke of the vector key passes within `distance` of the point.
    static bool curveNear(const VectorImage* key, QPointF point, qreal distance)
    {
        if (!key)
            return false;
        for (const BezierCurve& curve : key->curves) {
            // The test is against the curve's box, not the curve itself. Growing it also matters
            // for a perfectly flat curve, whose box has no height and would contain no point: at y
            // = 100 with distance 4, it accepts y from 96 to 104.
            const QRectF box = curve.getBoundingRect().adjusted(-distance, -distance, distance, distance);
            if (box.contains(point))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        // A failure here makes Qt Test skip the test functions, so none runs without a folder to
        // save in.
        QVERIFY(dir.isValid());
    }

    void init() { guitest::resetSettings(); }

    void drawSaveCloseOpen()
    {
        const QString path = dir.filePath("session.tvk");
        QPointF bitmapPoint;
        QPointF vectorPoint;
        int curvesDrawn = 0;
        {
            // On the heap because closing the window deletes it; the guarded pointer turns null
            // when that happens.
            auto* window = new MainWindow2();
            window->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<MainWindow2> alive(window);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            ScribbleArea* canvas = window->scribbleArea;
            // The strokes reach 60 pixels to each side of the centre and 30 below it; these
            // minimums leave at least 100 and 50.
            QTRY_VERIFY(canvas->width() > 200 && canvas->height() > 100);
            QVERIFY(!window->object->modified);

            window->editor->setTool(PEN);
            window->editor->setCurrentLayer(0);
            const QList<QPointF> first = line(canvas, -20);
            guitest::drawStroke(canvas, first);
            // Converted while this window's view is current; the second window may show the
            // document differently.
            bitmapPoint = canvas->pixelToPoint(first.at(first.size() / 2));

            window->editor->setCurrentLayer(1);
            const QList<QPointF> second = line(canvas, 30);
            guitest::drawStroke(canvas, second);
            vectorPoint = canvas->pixelToPoint(second.at(second.size() / 2));

            auto* bitmap = static_cast<LayerBitmap*>(window->object->getLayer(0));
            auto* vector = static_cast<LayerVector*>(window->object->getLayer(1));
            QVERIFY(inkAt(bitmap->getLastBitmapImageAtFrame(1, 0), bitmapPoint));
            QVERIFY(curveNear(vector->getLastVectorImageAtFrame(1, 0), vectorPoint, 4));
            // The check above has already failed on a null key, so this dereference is reached
            // only with an image.
            curvesDrawn = vector->getLastVectorImageAtFrame(1, 0)->curves.size();
            QVERIFY(window->object->modified);

            // Saved under a name typed into Save As (the suffix added), then
            // closed without a question.
            DialogAnswers answers;
            // The answer is queued first because the dialog is met inside the save call.
            answers.file(dir.filePath("session"));
            QVERIFY(window->saveDocument());
            QVERIFY(!window->object->modified);
            QCOMPARE(window->object->filePath, path);
            QVERIFY(window->close());
            // Deletion waits for the event loop, which this polling runs. From here on the window,
            // canvas and layer pointers dangle.
            QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 30000);
            QVERIFY(answers.done());
            QCOMPARE(answers.messages, QStringList());
            QCOMPARE(answers.unexpected, QStringList());
        }
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(QFileInfo(path + ".data").isDir());

        MainWindow2 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        DialogAnswers answers;
        answers.file(path);
        window.openDocument();
        QTRY_VERIFY_WITH_TIMEOUT(answers.done(), 30000);
        // Polled, so the test holds whether or not the document is loaded when openDocument
        // returns.
        QTRY_COMPARE_WITH_TIMEOUT(window.object->filePath, path, 30000);
        QCOMPARE(answers.messages, QStringList());
        QCOMPARE(answers.unexpected, QStringList());
        QVERIFY(!window.object->modified);
        auto* bitmap = static_cast<LayerBitmap*>(window.object->getLayer(0));
        auto* vector = static_cast<LayerVector*>(window.object->getLayer(1));
        // The static casts check nothing, so the types are confirmed before either layer's images
        // are read.
        QCOMPARE(bitmap->type, int(Layer::BITMAP));
        QCOMPARE(vector->type, int(Layer::VECTOR));
        QVERIFY(inkAt(bitmap->getLastBitmapImageAtFrame(1, 0), bitmapPoint));
        // Each layer must also lack the other's stroke, which ran 50 canvas pixels away.
        QVERIFY(!inkAt(bitmap->getLastBitmapImageAtFrame(1, 0), vectorPoint));
        QVERIFY(curveNear(vector->getLastVectorImageAtFrame(1, 0), vectorPoint, 4));
        QVERIFY(!curveNear(vector->getLastVectorImageAtFrame(1, 0), bitmapPoint, 4));
        // An equal count catches curves lost or doubled elsewhere along the stroke, which the
        // check at one point would miss.
        QCOMPARE(vector->getLastVectorImageAtFrame(1, 0)->curves.size(), curvesDrawn);
    }
};

TARVIK_GUI_TEST_MAIN(TestDrawSaveOpen)
#include "tst_drawsaveopen.moc"
