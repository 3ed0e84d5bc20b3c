#include <QtTest>

#include "platform.h"

namespace {
QStringList captured;
void capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    captured << text;
}
}

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As main does; Phonon finds no back end without it.
        QCoreApplication::setApplicationName("Tarvik");
    }

    void initialiseWritesCapabilities()
    {
        captured.clear();
        QtMessageHandler previous = qInstallMessageHandler(capture);
        initialise();
        qInstallMessageHandler(previous);

        QVERIFY(!captured.isEmpty());
        QCOMPARE(captured.first(), QString("Initialize linux: <nothing, for now>"));
        QVERIFY(captured.contains("QImageReader capability: png"));
        QVERIFY(captured.contains("QImageWriter capability: png"));
        // Readers come before writers, and only audio types are listed.
        QVERIFY(captured.indexOf(QRegularExpression("QImageReader.*"))
                < captured.indexOf(QRegularExpression("QImageWriter.*")));
        // The sound back end plays at least WAV; only audio types are listed.
        const QStringList phonon = captured.filter(QRegularExpression("^Phonon capability: "));
        QVERIFY(phonon.contains("Phonon capability: audio/x-wav")
                || phonon.contains("Phonon capability: audio/wav"));
        for (const QString& line : phonon)
            QVERIFY2(line.mid(19).contains("audio"), qPrintable(line));
    }

    // The program's start-up fixes the order of XML attributes, as this test
    // program's own start did.
    void initialiseFixesXmlAttributeOrder()
    {
        if (qEnvironmentVariableIsSet("QT_HASH_SEED"))
            QSKIP("QT_HASH_SEED fixes the seed in this run");
        QCOMPARE(qGlobalQHashSeed(), 0);
        qSetGlobalQHashSeed(-1); // a new random seed, as a process starts with
        QtMessageHandler previous = qInstallMessageHandler(capture);
        initialise();
        qInstallMessageHandler(previous);
        QCOMPARE(qGlobalQHashSeed(), 0);
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
