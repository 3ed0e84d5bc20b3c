#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <phonon/MediaObject>

#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layersound.h"
#include "object.h"
#include "structure/documentfixture.h"

// Playback: start, stop and rewind, the ticks and their end handling, frame
// steps, the sound keys, and a late tick catching up.
class TestPlayback : public QObject
{
    Q_OBJECT

    struct Host
    {
        // The last key of the animation at `lastKey` (bitmap layer).
        explicit Host(int lastKey = 10)
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
            bitmap()->addImageAtFrame(lastKey);
        }
        LayerBitmap* bitmap() const { return static_cast<LayerBitmap*>(editor.object->getLayer(0)); }
        // Playing without the timer: the test makes the ticks.
        void playByHand()
        {
            editor.play();
            QVERIFY(editor.playing);
            editor.timer->stop();
        }

        Editor editor{nullptr};
    };

    QTemporaryDir dir;
    QString longTone; // 60 s

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        QVERIFY(dir.isValid());
        longTone = dir.filePath("long.wav");
        QVERIFY(documentfixture::writeTone(longTone, 60000, 330));
    }
    void init() { guitest::resetSettings(); }

    void playStartsStopsAndRewinds_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("wasPlaying");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("frame");
        QTest::addColumn<bool>("playing");
        QTest::newRow("before the last key, stopped") << 3 << false << false << 3 << true;
        QTest::newRow("before the last key, playing") << 6 << true << false << 6 << false;
        QTest::newRow("at the last key, stopped") << 10 << false << false << 1 << false;
        QTest::newRow("at the last key, stopped, looping") << 10 << false << true << 1 << false;
        QTest::newRow("at the last key, playing, looping") << 10 << true << true << 1 << true;
        QTest::newRow("at the last key, playing") << 10 << true << false << 10 << false;
        QTest::newRow("beyond the last key") << 40 << false << false << 10 << false;
        QTest::newRow("beyond the last key, playing") << 40 << true << false << 10 << true;
    }

    void playStartsStopsAndRewinds()
    {
        QFETCH(int, from);
        QFETCH(bool, wasPlaying);
        QFETCH(bool, loop);
        Host host;
        host.editor.setLoop(loop);
        host.editor.scrubTo(from);
        if (wasPlaying)
            host.editor.startOrStop();
        host.editor.play();
        QCOMPARE(host.editor.maxFrame, 10);
        QTEST(host.editor.currentFrame, "frame");
        QTEST(host.editor.playing, "playing");
        QCOMPARE(host.editor.timer->isActive(), host.editor.playing);
    }

    // No key anywhere: the end is -1, so play only goes to frame 1.
    void playWithoutKeys()
    {
        Editor editor(nullptr);
        auto* object = new Object();
        object->addNewSoundLayer();
        editor.setObject(object);
        editor.scrubTo(4);
        editor.play();
        QCOMPARE(editor.maxFrame, -1);
        QCOMPARE(editor.currentFrame, 1);
        QVERIFY(!editor.playing);
    }

    void ticksStopOrLoopAtTheLastKey()
    {
        Host host;
        host.editor.scrubTo(8);
        host.playByHand();
        host.editor.playNextFrame();
        QCOMPARE(host.editor.currentFrame, 9);
        host.editor.playNextFrame();
        QCOMPARE(host.editor.currentFrame, 10);
        QVERIFY(host.editor.playing);
        host.editor.playNextFrame();
        QCOMPARE(host.editor.currentFrame, 10);
        QVERIFY(!host.editor.playing);

        host.editor.setLoop(true);
        host.editor.scrubTo(9);
        host.playByHand();
        host.editor.playNextFrame();
        host.editor.playNextFrame();
        QCOMPARE(host.editor.currentFrame, 1);
        QVERIFY(host.editor.playing);
        host.editor.playNextFrame();
        QCOMPARE(host.editor.currentFrame, 2);
    }

    void steppingByHand_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("frame");
        QTest::newRow("next at the last key") << 10 << true << 10;
        QTest::newRow("next beyond it") << 40 << true << 10;
        QTest::newRow("next before it") << 4 << true << 5;
        QTest::newRow("previous at 1") << 1 << false << 1;
        QTest::newRow("previous at 5") << 5 << false << 4;
    }

    void steppingByHand()
    {
        QFETCH(int, from);
        QFETCH(bool, forward);
        Host host;
        host.editor.scrubTo(from);
        if (forward)
            host.editor.playNextFrame();
        else
            host.editor.playPrevFrame();
        QTEST(host.editor.currentFrame, "frame");
        QVERIFY(!host.editor.playing);
    }

    // resetUI() leaves the end at 0 and adding a key does not recompute it:
    // stepping by hand must still move on to the keys drawn since.
    void steppingSeesNewKeys()
    {
        Host host(1);
        QCOMPARE(host.editor.maxFrame, 0);
        host.bitmap()->addImageAtFrame(6);
        host.editor.scrubTo(3);
        host.editor.playNextFrame();
        QCOMPARE(host.editor.currentFrame, 4);
        host.editor.scrubTo(9);
        host.editor.playNextFrame();
        QCOMPARE(host.editor.currentFrame, 6);
    }

    void startAndEndOfTheKeyList()
    {
        Host host;
        host.editor.frameList = {1, 5, 5, 9};
        host.editor.endPlay();
        QCOMPARE(host.editor.currentFrame, 9);
        host.editor.startPlay();
        QCOMPARE(host.editor.currentFrame, 1);
        host.editor.frameList.clear();
        host.editor.scrubTo(4);
        host.editor.startPlay();
        host.editor.endPlay();
        QCOMPARE(host.editor.currentFrame, 4);
    }

    void loopAndSoundSwitches()
    {
        Host host;
        QVERIFY(!host.editor.looping);
        QVERIFY(host.editor.sound);
        host.editor.setLoop(true);
        QVERIFY(host.editor.looping);
        host.editor.setSound();
        QVERIFY(!host.editor.sound);
        host.editor.setSound();
        QVERIFY(host.editor.sound);
    }

    // The timer drives the ticks and playback stops by itself at the end.
    void theTimerPlaysToTheEnd()
    {
        Host host(5);
        host.editor.changeFps(50);
        host.editor.play();
        QVERIFY(host.editor.timer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!host.editor.playing, 30000);
        QCOMPARE(host.editor.currentFrame, 5);
        QVERIFY(!host.editor.timer->isActive());
    }

    // A tick that comes late (the event loop was held up) steps every frame
    // that fell due meanwhile, not just one, and at most a second of frames.
    void aLateTickCatchesUp_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("holdUp");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        // 400 ms hold 20 frame periods at 50 frames per second.
        QTest::newRow("400 ms at 50") << 50 << 400 << 15 << 50;
        QTest::newRow("2 s at 20: a second of frames") << 20 << 2000 << 20 << 20;
    }

    void aLateTickCatchesUp()
    {
        QFETCH(int, fps);
        QFETCH(int, holdUp);
        QFETCH(int, fewest);
        QFETCH(int, most);
        Host host(5000);
        host.editor.changeFps(fps);
        int afterLateTick = -1;
        bool late = false;
        connect(host.editor.timer, &QTimer::timeout, &host.editor, [&] {
            if (late && afterLateTick < 0)
                afterLateTick = host.editor.currentFrame;
        });
        host.editor.play();
        QTRY_VERIFY_WITH_TIMEOUT(host.editor.currentFrame >= 3, 30000);
        const int before = host.editor.currentFrame;
        late = true;
        QThread::msleep(holdUp);
        QTRY_VERIFY_WITH_TIMEOUT(afterLateTick >= 0, 30000);
        const int stepped = afterLateTick - before;
        QVERIFY2(stepped >= fewest && stepped <= most, qPrintable(QString::number(stepped)));
        host.editor.play();
        QVERIFY(!host.editor.playing);
    }

    // Sound keys start at the offset of the frame being left, only with sound
    // on, and stop with playback.
    void soundKeysFollowTheTicks()
    {
        Host host(600);
        Object* object = host.editor.object;
        object->addNewSoundLayer();
        auto* layer = static_cast<LayerSound*>(object->getLayer(object->getLayerCount() - 1));
        layer->loadSoundAtFrame(longTone, 3);
        QTRY_VERIFY_WITH_TIMEOUT(layer->soundDurations.at(0) > 0, 30000);
        Phonon::MediaObject* media = layer->mediaObjects.at(0);
        // 40 s into the sound at 12 frames per second: playing from its start
        // could not get there within the waits below.
        const int fortySecondsIn = 3 + 40 * 12;

        host.editor.setSound();
        host.editor.scrubTo(fortySecondsIn);
        host.playByHand();
        host.editor.playNextFrame();
        QTest::qWait(300);
        QVERIFY(media->state() != Phonon::PlayingState);
        host.editor.play();
        QVERIFY(!host.editor.playing);

        host.editor.setSound();
        host.editor.scrubTo(fortySecondsIn);
        host.playByHand();
        QVERIFY(media->state() != Phonon::PlayingState);
        host.editor.playNextFrame();
        QCOMPARE(host.editor.currentFrame, fortySecondsIn + 1);
        QTRY_VERIFY_WITH_TIMEOUT(media->state() == Phonon::PlayingState, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(media->currentTime() >= 39900, 30000);

        host.editor.play();
        QVERIFY(!host.editor.playing);
        QTRY_COMPARE_WITH_TIMEOUT(media->state(), Phonon::StoppedState, 30000);

        // A step back at frame 1 stays there but still plays the sounds of frame 1.
        object->addNewSoundLayer();
        auto* first = static_cast<LayerSound*>(object->getLayer(object->getLayerCount() - 1));
        first->loadSoundAtFrame(longTone, 1);
        QTRY_VERIFY_WITH_TIMEOUT(first->soundDurations.at(0) > 0, 30000);
        host.editor.scrubTo(1);
        host.editor.playPrevFrame();
        QCOMPARE(host.editor.currentFrame, 1);
        QTRY_VERIFY_WITH_TIMEOUT(first->mediaObjects.at(0)->state() == Phonon::PlayingState, 30000);
        // Phonon reports state changes late under load: wait until it settles.
        QTRY_VERIFY2_WITH_TIMEOUT(media->state() == Phonon::StoppedState,
                                  qPrintable(QString("state %1").arg(int(media->state()))), 30000);
        object->stopSoundIfAny();
    }
};

TARVIK_GUI_TEST_MAIN(TestPlayback)
#include "tst_playback.moc"
