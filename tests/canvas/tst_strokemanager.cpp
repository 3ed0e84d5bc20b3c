/*
 * Drives a stroke sampler with hand-built mouse and tablet events and checks the positions,
 * segment points and pressure it reports. Small static helpers construct each event and pass it
 * straight to the sampler's handler, so neither a window nor event delivery is involved. Each test
 * starts with its own sampler, and within a test the order of events matters, because the expected
 * values depend on the presses and moves that came before.
 */
#include <QMouseEvent>
#include <QTabletEvent>
#include <QtTest>

#include "strokemanager.h"

// The pointer sampler: positions, the priming of a stroke, pressure.
class TestStrokeManager : public QObject
{
    Q_OBJECT

    static QMouseEvent mouse(QEvent::Type type, QPointF position, Qt::MouseButton button = Qt::LeftButton)
    {
        // A release reports no held buttons, as Qt does once the last button is up. A move passed
        // Qt::NoButton therefore stands for hovering, and one with the default button for
        // dragging.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        return QMouseEvent(type, position, position, position, button, held, Qt::NoModifier);
    }

    static void feed(StrokeManager& sampler, QEvent::Type type, QPointF position,
                     Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event = mouse(type, position, button);
        if (type == QEvent::MouseButtonPress)
            sampler.mousePressEvent(&event);
        else if (type == QEvent::MouseMove)
            sampler.mouseMoveEvent(&event);
        else
            sampler.mouseReleaseEvent(&event);
    }

    // The position stays at (5, 5), so only the event type and the pressure vary between calls.
    static void tablet(StrokeManager& sampler, QEvent::Type type, qreal pressure)
    {
        QTabletEvent event(type, QPointF(5, 5), QPointF(5, 5), QTabletEvent::Stylus, QTabletEvent::Pen,
                           pressure, 0, 0, 0, 0, 0, Qt::NoModifier, 1, Qt::LeftButton,
                           type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        sampler.tabletEvent(&event);
    }

private slots:
    void primingSequence()
    {
        StrokeManager sampler;
        feed(sampler, QEvent::MouseMove, QPointF(10, 10), Qt::NoButton);
        feed(sampler, QEvent::MouseButtonPress, QPointF(10, 10));
        QCOMPARE(sampler.getLastPressPixel(), QPointF(10, 10));
        QCOMPARE(sampler.getLastPixel(), QPointF(10, 10));

        // The first move after a press shifts the position pair to (10, 10) and (20, 10) but
        // yields no points yet.
        feed(sampler, QEvent::MouseMove, QPointF(20, 10));
        QCOMPARE(sampler.getLastPixel(), QPointF(10, 10));
        QCOMPARE(sampler.getCurrentPixel(), QPointF(20, 10));
        QVERIFY(sampler.interpolateStroke(3).isEmpty());

        // The second move yields the segment from (20, 10) to (30, 10) as four points, each end
        // given twice.
        feed(sampler, QEvent::MouseMove, QPointF(30, 10));
        QCOMPARE(sampler.interpolateStroke(3),
                 (QList<QPointF>{QPointF(20, 10), QPointF(20, 10), QPointF(30, 10), QPointF(30, 10)}));

        // A move that stays on the same pixel yields no segment.
        feed(sampler, QEvent::MouseMove, QPointF(30, 10));
        QVERIFY(sampler.interpolateStroke(3).isEmpty());

        // The release sets both the last and the current position to its own point.
        feed(sampler, QEvent::MouseButtonRelease, QPointF(40, 12));
        QCOMPARE(sampler.getLastPixel(), QPointF(40, 12));
        QCOMPARE(sampler.getCurrentPixel(), QPointF(40, 12));

        // Every press primes again.
        feed(sampler, QEvent::MouseButtonPress, QPointF(40, 12));
        feed(sampler, QEvent::MouseMove, QPointF(45, 12));
        QVERIFY(sampler.interpolateStroke(3).isEmpty());
        feed(sampler, QEvent::MouseMove, QPointF(50, 12));
        QCOMPARE(sampler.interpolateStroke(3).size(), 4);
    }

    // Positions are the event's integer position, with the high-resolution
    // switch too (it is only stored).
    void positionsAreWholePixels()
    {
        StrokeManager sampler;
        sampler.useHighResPosition(true);
        QVERIFY(sampler.isHighResPositionEnabled());
        // 3.75 tells rounding from truncation: rounding gives 4, truncation would give 3.
        QMouseEvent event(QEvent::MouseMove, QPointF(3.75, 4.25), QPointF(3.75, 4.25), QPointF(3.75, 4.25),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCOMPARE(sampler.getEventPosition(&event), QPointF(4, 4));
    }

    // With no press before it, the release at (50, 50) must leave the current position at the
    // hovered (8, 9), unlike the release that ends a stroke.
    void releaseWithoutStrokeKeepsPositions()
    {
        StrokeManager sampler;
        feed(sampler, QEvent::MouseMove, QPointF(8, 9), Qt::NoButton);
        feed(sampler, QEvent::MouseButtonRelease, QPointF(50, 50));
        QCOMPARE(sampler.getCurrentPixel(), QPointF(8, 9));
    }

    // Pressure is 0 for a new sampler and while hovering, and full once the mouse is dragged with
    // the button down.
    void mousePressure()
    {
        StrokeManager sampler;
        QCOMPARE(sampler.getPressure(), 0.0f);
        feed(sampler, QEvent::MouseMove, QPointF(1, 1), Qt::NoButton);
        QCOMPARE(sampler.getPressure(), 0.0f);
        feed(sampler, QEvent::MouseButtonPress, QPointF(1, 1));
        feed(sampler, QEvent::MouseMove, QPointF(2, 1));
        QCOMPARE(sampler.getPressure(), 1.0f);
    }

    void tabletPressure()
    {
        StrokeManager sampler;
        // A stylus move with no press before it does not count as the tablet being in use.
        tablet(sampler, QEvent::TabletMove, 0.0);
        QVERIFY(!sampler.isTabletInUse());
        tablet(sampler, QEvent::TabletPress, 0.25);
        QVERIFY(sampler.isTabletInUse());
        QCOMPARE(sampler.getPressure(), 0.25f);
        feed(sampler, QEvent::MouseButtonPress, QPointF(5, 5));
        tablet(sampler, QEvent::TabletMove, 0.5);
        // The mouse move that follows keeps the stylus pressure.
        feed(sampler, QEvent::MouseMove, QPointF(6, 5));
        QCOMPARE(sampler.getPressure(), 0.5f);
        tablet(sampler, QEvent::TabletRelease, 0.0);
        QVERIFY(!sampler.isTabletInUse());
    }
};

// The guiless main creates only a QCoreApplication, which is enough because the handlers are
// called directly.
QTEST_GUILESS_MAIN(TestStrokeManager)
#include "tst_strokemanager.moc"
