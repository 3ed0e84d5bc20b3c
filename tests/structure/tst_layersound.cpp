#include <QtTest>

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <phonon/AudioOutput>
#include <phonon/MediaObject>
#include <phonon/Path>

#include "documentfixture.h"
#include "layersound.h"
#include "object.h"

namespace {

// Phonon and GStreamer answer late on a busy machine (and the first use on a
// fresh one scans the plugins): the bounds are generous, and no test relies on
// how fast the sound plays.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

LayerSound* soundLayer(Object& o, int index)
{
    return static_cast<LayerSound*>(o.getLayer(index));
}

QString documentXml(const QString& path)
{
    return QString::fromUtf8(fileContent(path));
}

}

class TestLayerSound : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString tone;      // 2000 ms
    QString shortTone; // 300 ms
    QString longTone;  // 60 s

    // Loads the tone at a frame and waits for Phonon to report its length.
    bool loadAndLearn(LayerSound& layer, int frame, const QString& sound)
    {
        layer.loadSoundAtFrame(sound, frame);
        const int index = layer.getIndexAtFrame(frame);
        return waitFor([&] { return layer.soundDurations.at(index) > 0; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        tone = dir.filePath("tone.wav");
        shortTone = dir.filePath("short.wav");
        longTone = dir.filePath("long.wav");
        QVERIFY(documentfixture::writeTone(longTone, 60000, 330));
        QVERIFY(documentfixture::writeTone(tone, 2000));
        QVERIFY(documentfixture::writeTone(shortTone, 300, 880));
    }

    void newLayer()
    {
        Object o;
        o.addNewSoundLayer();
        LayerSound* layer = soundLayer(o, 0);
        QCOMPARE(layer->type, int(Layer::SOUND));
        QCOMPARE(layer->name, QString("Sound Layer"));
        QVERIFY(layer->isEmpty());
        QCOMPARE(layer->getSoundSize(), 0);
        QCOMPARE(layer->getMaxFrame(), -1);
    }

    void cue_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("keyFrame");
        QTest::addColumn<int>("fps");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("currentTime");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("pause");
        QTest::addColumn<qint64>("seekTo");
        QTest::addColumn<bool>("play");
        // frame, key, fps, playing, current, duration -> stop, pause, seek, play
        QTest::newRow("before the key") << 9 << 10 << 12 << true << qint64(0) << qint64(2000)
                                        << true << false << qint64(-1) << false;
        QTest::newRow("at the key") << 10 << 10 << 12 << false << qint64(0) << qint64(2000)
                                    << false << false << qint64(-1) << true;
        QTest::newRow("inside the sound") << 15 << 10 << 12 << false << qint64(0) << qint64(2000)
                                          << false << true << qint64(416) << true;
        QTest::newRow("offset at 24 fps") << 11 << 10 << 24 << false << qint64(0) << qint64(2000)
                                          << false << true << qint64(41) << true;
        QTest::newRow("past the end") << 15 << 10 << 12 << false << qint64(0) << qint64(416)
                                      << false << false << qint64(-1) << false;
        QTest::newRow("length unknown") << 10 << 10 << 12 << false << qint64(0) << qint64(-1)
                                        << false << false << qint64(-1) << false;
        QTest::newRow("playing 400 off") << 15 << 10 << 12 << true << qint64(16) << qint64(2000)
                                         << false << false << qint64(-1) << false;
        QTest::newRow("playing 500 off") << 15 << 10 << 12 << true << qint64(916) << qint64(2000)
                                         << false << false << qint64(-1) << false;
        QTest::newRow("playing 600 off") << 15 << 10 << 12 << true << qint64(1016) << qint64(2000)
                                         << false << true << qint64(416) << true;
        QTest::newRow("rests at its end") << 10 << 10 << 12 << false << qint64(2000) << qint64(2000)
                                          << false << true << qint64(0) << true;
        QTest::newRow("no frame rate") << 15 << 10 << 0 << false << qint64(0) << qint64(2000)
                                       << false << false << qint64(-1) << false;
    }

    void cue()
    {
        QFETCH(int, frame);
        QFETCH(int, keyFrame);
        QFETCH(int, fps);
        QFETCH(bool, playing);
        QFETCH(qint64, currentTime);
        QFETCH(qint64, duration);
        const LayerSound::Cue cue = LayerSound::cueAt(frame, keyFrame, fps, playing, currentTime, duration);
        QTEST(cue.stop, "stop");
        QTEST(cue.pause, "pause");
        QTEST(cue.seekTo, "seekTo");
        QTEST(cue.play, "play");
    }

    void loadsAndLearnsDuration()
    {
        Object o;
        o.addNewSoundLayer();
        LayerSound* layer = soundLayer(o, 0);
        QSignalSpy added(&o, qOverload<int>(&Object::imageAdded));
        layer->loadSoundAtFrame(tone, 10);
        QCOMPARE(layer->framePositions, QList<int>({10}));
        QVERIFY(!layer->isEmpty());
        QVERIFY(layer->soundIsNotNull(0));
        QVERIFY(!layer->isSoundMissing(0));
        QCOMPARE(layer->getSoundFilepathAt(0), tone);
        QCOMPARE(layer->frameFilenames.at(0), QString("tone.wav"));
        QVERIFY(layer->frameModified.at(0));
        QCOMPARE(layer->mediaObjects.at(0)->outputPaths().size(), 1);
        QCOMPARE(added.count(), 0);
        if (!waitFor([&] { return layer->soundDurations.at(0) > 0; }))
            QSKIP("Phonon reported no duration within 30 s: no usable audio backend here.");
        QVERIFY(qAbs(layer->soundDurations.at(0) - 2000) < 50);
    }

    // Through the document's relays, one call per timer tick: starts at the
    // key, seeks when far off, keeps its one path, stops before the key. The
    // sound is long and the seeks go far, so every check is of order and
    // offsets: a position playing could not reach within the wait, or one
    // behind where it was. Phonon answers a pause, seek and play late on a
    // busy machine, sometimes in the wrong order (the sound left paused):
    // while a check waits, the ticks go on at that frame, as the playback
    // timer's would, each one taking the sound where the frame wants it.
    // While a seek is under way Phonon still says playing but reads the
    // position as 0: positions are read once playing at a known one.
    void playSeekStop()
    {
        Object o;
        o.addNewSoundLayer();
        LayerSound* layer = soundLayer(o, 0);
        if (!loadAndLearn(*layer, 10, longTone))
            QSKIP("Phonon reported no duration within 30 s: no usable audio backend here.");
        Phonon::MediaObject* media = layer->mediaObjects.at(0);
        auto tick = [&](int frame) {
            o.playSoundIfAny(frame, 12);
            QTest::qWait(1000 / 12);
        };
        // A tick at `frame`, then ticks at it every frame until `condition` holds.
        auto tickUntil = [&](int frame, auto condition) {
            o.playSoundIfAny(frame, 12);
            QElapsedTimer sinceTick;
            sinceTick.start();
            return waitFor([&] {
                if (condition())
                    return true;
                if (sinceTick.elapsed() >= 1000 / 12) {
                    o.playSoundIfAny(frame, 12);
                    sinceTick.restart();
                }
                return false;
            });
        };
        auto playingAt = [&] { return media->state() == Phonon::PlayingState && media->currentTime() > 0; };
        auto playingFrom = [&](qint64 at) {
            return [=] { return playingAt() && media->currentTime() >= at; };
        };
        const int fortySecondsIn = 10 + 40 * 12;

        tick(9);
        QVERIFY(media->state() != Phonon::PlayingState);
        if (!tickUntil(10, [&] { return media->state() == Phonon::PlayingState; }))
            QSKIP("Phonon does not play here: no audio output.");

        // Far ahead: playing on would take 40 s to get there, the wait gives 30.
        QVERIFY(tickUntil(fortySecondsIn, playingFrom(39900)));
        // Back to one second in: playing never moves backwards.
        QVERIFY(tickUntil(22, [&] { return playingAt() && media->currentTime() < 30000; }));
        QVERIFY(media->currentTime() >= 900);
        for (int frame = 23; frame < 25; ++frame)
            tick(frame);
        QVERIFY(tickUntil(25, playingAt));
        QVERIFY(media->currentTime() >= 900 && media->currentTime() < 30000);
        QCOMPARE(media->outputPaths().size(), 1);
        QCOMPARE(layer->audioOutputs.size(), 1);

        tick(5);
        QVERIFY(waitFor([&] { return media->state() == Phonon::StoppedState; }));

        // Starting inside the sound from a stopped state lands at the offset:
        // the first tick's seek (before any other could), then playing there.
        o.playSoundIfAny(fortySecondsIn, 12);
        QVERIFY(waitFor([&] { return media->state() != Phonon::StoppedState && media->currentTime() >= 39900; }));
        QVERIFY(tickUntil(fortySecondsIn, playingFrom(39900)));
        o.stopSoundIfAny();
        QVERIFY(waitFor([&] { return media->state() == Phonon::StoppedState; }));
    }

    void hiddenLayerIsSkipped()
    {
        Object o;
        o.addNewSoundLayer();
        LayerSound* layer = soundLayer(o, 0);
        if (!loadAndLearn(*layer, 1, tone))
            QSKIP("Phonon reported no duration within 30 s: no usable audio backend here.");
        layer->visible = false;
        Phonon::MediaObject* media = layer->mediaObjects.at(0);
        const Phonon::State before = media->state();
        layer->playSound(1, 12);
        QTest::qWait(100);
        QCOMPARE(media->state(), before);
        QVERIFY(before != Phonon::PlayingState);
    }

    // A second sound at a frame replaces the first, whose media object goes.
    void secondSoundAtOneFrame()
    {
        Object o;
        o.addNewSoundLayer();
        LayerSound* layer = soundLayer(o, 0);
        layer->loadSoundAtFrame(tone, 4);
        QPointer<Phonon::MediaObject> first = layer->mediaObjects.at(0);
        layer->loadSoundAtFrame(shortTone, 4);
        QVERIFY(first.isNull());
        QCOMPARE(layer->getSoundSize(), 1);
        QCOMPARE(layer->frameFilenames.at(0), QString("short.wav"));
        QCOMPARE(layer->findChildren<Phonon::AudioOutput*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    }

    void missingAndRefusedFrames()
    {
        Object o;
        o.addNewSoundLayer();
        LayerSound* layer = soundLayer(o, 0);
        layer->loadSoundAtFrame(tone, 0);
        layer->loadSoundAtFrame(tone, -4);
        QVERIFY(layer->isEmpty());

        layer->loadSoundAtFrame(dir.filePath("nothing/here.wav"), 3);
        QVERIFY(!layer->isEmpty());
        QVERIFY(!layer->soundIsNotNull(0));
        QVERIFY(layer->isSoundMissing(0));
        QCOMPARE(layer->frameFilenames.at(0), QString("here.wav"));
        layer->playSound(3, 12);
        layer->addTimelineKey(100);
        QCOMPARE(layer->soundDurations.at(0), qint64(0));

        layer->loadSoundAtFrame(dir.path(), 5); // a folder is no sound
        QVERIFY(layer->isSoundMissing(1));
    }

    // A link in the data folder is never followed: a key naming one stays
    // silent with its name kept, and a save replaces a link by the copy.
    void linksInDataFolder()
    {
        QTemporaryDir work;
        const QString outside = work.filePath("outside.wav");
        QVERIFY(QFile::copy(tone, outside));
        const QString path = work.filePath("scene.tvk");
        const QString data = path + ".data";
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QFile::link(outside, data + "/voice.wav"));
        QDomDocument doc;
        QDomElement element = doc.createElement("layer");
        element.setAttribute("type", 4);
        QDomElement key = doc.createElement("sound");
        key.setAttribute("position", 2);
        key.setAttribute("src", "voice.wav");
        element.appendChild(key);
        Object o;
        o.addNewSoundLayer();
        LayerSound* layer = soundLayer(o, 0);
        layer->loadDomElement(element, path);
        QVERIFY(layer->isSoundMissing(0));
        QCOMPARE(layer->frameFilenames.at(0), QString("voice.wav"));

        // A dangling link where the copy goes: the copy takes its place and
        // nothing appears where the link pointed.
        const QString nowhere = work.filePath("nowhere.wav");
        QVERIFY(QFile::link(nowhere, data + "/tone.wav"));
        layer->loadSoundAtFrame(tone, 4);
        // A copy that fails leaves the key unsaved.
        QVERIFY(!layer->saveImages(work.filePath("no folder"), 0));
        QVERIFY(layer->frameModified.at(1));
        QVERIFY(layer->saveImages(data, 0));
        QVERIFY(!layer->frameModified.at(1));
        QVERIFY(!QFileInfo(data + "/tone.wav").isSymLink());
        QCOMPARE(fileContent(data + "/tone.wav"), fileContent(tone));
        QVERIFY(!QFileInfo::exists(nowhere));
        QVERIFY(QFileInfo(data + "/voice.wav").isSymLink());
    }

    void keysMoveWithTheirSounds()
    {
        Object o;
        o.addNewSoundLayer();
        LayerSound* layer = soundLayer(o, 0);
        layer->loadSoundAtFrame(tone, 10);
        layer->loadSoundAtFrame(shortTone, 3);
        Phonon::MediaObject* ofTone = layer->mediaObjects.at(1);
        QCOMPARE(layer->framePositions, QList<int>({3, 10}));
        QCOMPARE(layer->soundFilepaths, QList<QString>({shortTone, tone}));

        // Drag the key at 3 past the one at 10.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        layer->mousePress(&press, 3);
        layer->mouseMove(&press, 12);
        layer->mouseRelease(&press, 12);
        QCOMPARE(layer->framePositions, QList<int>({10, 12}));
        QCOMPARE(layer->soundFilepaths, QList<QString>({tone, shortTone}));
        QCOMPARE(layer->mediaObjects.at(0), ofTone);
        QCOMPARE(layer->frameFilenames, QList<QString>({"tone.wav", "short.wav"}));
        QVERIFY(o.modified);
    }

    // Sounds are copied into the data folder once and read from there.
    void saveAndReopen()
    {
        QTemporaryDir work;
        const QString path = work.filePath("song.tvk");
        Object o;
        o.addNewSoundLayer();
        soundLayer(o, 0)->loadSoundAtFrame(tone, 2);
        QVERIFY(documentfixture::saveDocument(o, path));
        const QString copy = path + ".data/tone.wav";
        QCOMPARE(fileContent(copy), fileContent(tone));
        QVERIFY(!soundLayer(o, 0)->frameModified.at(0));
        QVERIFY(documentXml(path).contains("<sound src=\"tone.wav\" position=\"2\"/>")
                || documentXml(path).contains("<sound position=\"2\" src=\"tone.wav\"/>"));

        QVERIFY(documentfixture::saveDocument(o, path));
        QCOMPARE(QDir(path + ".data").entryList(QDir::Files).size(), 2); // sound and palette

        std::unique_ptr<Object> read = documentfixture::openDocument(path);
        QVERIFY(read);
        LayerSound* layer = soundLayer(*read, 0);
        QCOMPARE(layer->framePositions, QList<int>({2}));
        QVERIFY(layer->soundIsNotNull(0));
        QCOMPARE(layer->getSoundFilepathAt(0), copy);
        QVERIFY(!read->modified);
    }

    // Two different files of one name both survive a save and a reopen, and a
    // stale file of that name in the data folder is left alone.
    void namesDoNotCollide()
    {
        QTemporaryDir work;
        const QString path = work.filePath("talk.tvk");
        QVERIFY(QDir().mkpath(work.filePath("a")) && QDir().mkpath(work.filePath("b")));
        QVERIFY(QDir().mkpath(path + ".data"));
        const QString first = work.filePath("a/voice.wav");
        const QString second = work.filePath("b/voice.wav");
        QVERIFY(documentfixture::writeTone(first, 200, 300));
        QVERIFY(documentfixture::writeTone(second, 250, 600));
        const QByteArray stale("not this sound");
        QFile staleFile(path + ".data/voice.wav");
        QVERIFY(staleFile.open(QIODevice::WriteOnly));
        staleFile.write(stale);
        staleFile.close();

        Object o;
        o.addNewSoundLayer();
        o.addNewSoundLayer();
        soundLayer(o, 0)->loadSoundAtFrame(first, 1);
        soundLayer(o, 1)->loadSoundAtFrame(second, 1);
        soundLayer(o, 1)->loadSoundAtFrame(first, 8); // the same file again
        QVERIFY(documentfixture::saveDocument(o, path));
        QCOMPARE(fileContent(path + ".data/voice.wav"), stale);

        std::unique_ptr<Object> read = documentfixture::openDocument(path);
        QVERIFY(read);
        const LayerSound* a = soundLayer(*read, 0);
        const LayerSound* b = soundLayer(*read, 1);
        QCOMPARE(fileContent(a->getSoundFilepathAt(0)), fileContent(first));
        QCOMPARE(fileContent(b->getSoundFilepathAt(0)), fileContent(second));
        QCOMPARE(fileContent(b->getSoundFilepathAt(1)), fileContent(first));
        QVERIFY(a->frameFilenames.at(0) != b->frameFilenames.at(0));
        QCOMPARE(b->frameFilenames.at(1), a->frameFilenames.at(0));

        // Saving the reopened document again changes nothing in the folder.
        const QStringList files = QDir(path + ".data").entryList(QDir::Files);
        QVERIFY(documentfixture::saveDocument(*read, path));
        QCOMPARE(QDir(path + ".data").entryList(QDir::Files), files);
    }

    void nameWithBackslashReadsBack()
    {
        QTemporaryDir work;
        const QString odd = work.filePath("take\\1.wav");
        QVERIFY(QFile::copy(shortTone, odd));
        const QString path = work.filePath("odd.tvk");
        Object o;
        o.addNewSoundLayer();
        soundLayer(o, 0)->loadSoundAtFrame(odd, 1);
        QVERIFY(documentfixture::saveDocument(o, path));
        std::unique_ptr<Object> read = documentfixture::openDocument(path);
        QVERIFY(read);
        QCOMPARE(soundLayer(*read, 0)->frameFilenames.at(0), QString("take_1.wav"));
        QVERIFY(soundLayer(*read, 0)->soundIsNotNull(0));
    }

    // A missing sound keeps its reference through saves and reopens; names that
    // point outside the data folder are never read.
    void missingReferencesAreKept_data()
    {
        QTest::addColumn<QString>("src");
        QTest::newRow("plain name") << "gone.wav";
        QTest::newRow("parent folder") << "../outside.wav";
        QTest::newRow("absolute") << "ABSOLUTE";
        QTest::newRow("older marker") << "Wrong file/somewhere/x.wav";
    }

    void missingReferencesAreKept()
    {
        QFETCH(QString, src);
        QTemporaryDir work;
        const QString outside = work.filePath("outside.wav");
        QVERIFY(QFile::copy(tone, outside));
        if (src == "ABSOLUTE")
            src = outside;
        const QString path = work.filePath("doc/scene.tvk");
        QVERIFY(QDir().mkpath(work.filePath("doc/scene.tvk.data")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDomDocument doc;
        QDomElement root = doc.createElement("document");
        QDomElement object = doc.createElement("object");
        QDomElement layer = doc.createElement("layer");
        layer.setAttribute("type", 4);
        layer.setAttribute("name", "Voices");
        layer.setAttribute("visibility", 1);
        QDomElement refused = doc.createElement("sound");
        refused.setAttribute("position", 0);
        refused.setAttribute("src", "tone.wav");
        QDomElement key = doc.createElement("sound");
        key.setAttribute("position", 6);
        key.setAttribute("src", src);
        layer.appendChild(refused);
        layer.appendChild(key);
        object.appendChild(layer);
        root.appendChild(object);
        doc.appendChild(root);
        file.write(doc.toByteArray());
        file.close();

        for (int round = 0; round < 2; ++round) {
            std::unique_ptr<Object> read = documentfixture::openDocument(path);
            QVERIFY(read);
            LayerSound* sound = soundLayer(*read, 0);
            QCOMPARE(sound->framePositions, QList<int>({6}));
            QVERIFY(sound->isSoundMissing(0));
            QVERIFY(!sound->soundIsNotNull(0));
            QCOMPARE(sound->frameFilenames.at(0), src);
            QVERIFY(documentfixture::saveDocument(*read, path));
            QVERIFY(!documentXml(path).contains("Wrong fileWrong file"));
        }
        QCOMPARE(QDir(path + ".data").entryList(QDir::Files), QStringList({"palette.xml"}));
    }
};

QTEST_MAIN(TestLayerSound)
#include "tst_layersound.moc"
