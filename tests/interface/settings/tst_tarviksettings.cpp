/*
 * Checks which values end up in the settings file when the program, or a part of it, starts on a
 * prepared store. Each test calls run(), which seeds a temporary settings file and starts this
 * same executable with "--child" and a scenario name. In the child, main() hands over to
 * runChild(), which carries out the scenario and prints a short report. The parent then parses
 * that report and reads the file back, so a test can compare what the child held in memory with
 * what it left on disk.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

#include "editor.h"
#include "guitestutil.h"
#include "mainwindow2.h"
#include "tarviksettings.h"

// The first run of the settings store. The shared handle writes its defaults
// once per process, so every case runs in a child process of its own with a
// private settings folder.

namespace {

// Starts at zero in each child; runChild() prints it at the end.
int restoredMessages = 0;

// Counts the first-run message; a failed connection ends the child, which
// fails the case.
void countRestored(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message == QLatin1String("restored default tools"))
        ++restoredMessages;
    if (message.contains(QLatin1String("QObject::connect"))) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

// What a child reports on its standard output, one "key=value" per line.
int runChild(const QString& scenario, int argc, char* argv[])
{
    // Installed before anything can open the shared handle, so that the first-run message is
    // counted.
    qInstallMessageHandler(countRestored);
    QApplication app(argc, argv);
    int autosaveNumber = -1;
    bool same = true;
    // The number is read from the live Editor because the file may differ by the end: emptyStore
    // expects 20 here but 15 on disk. It stays -1 in scenarios that build no Editor.
    if (scenario == QLatin1String("window")) {
        MainWindow2 window;
        autosaveNumber = window.editor->autosaveNumber;
    } else if (scenario == QLatin1String("editor")) {
        Editor editor(nullptr);
        autosaveNumber = editor.autosaveNumber;
    } else if (scenario == QLatin1String("restore")) {
        restoreToDefaultSetting();
    } else {
        same = tarvikSettings() == tarvikSettings();
    }
    // Flushes pending values to the file before the parent reads it. The call also opens the
    // shared handle if the scenario has not, and a restore caused by that is still counted in the
    // line printed next.
    tarvikSettings()->sync();
    std::printf("restored=%d\nautosave=%d\nsame=%d\n", restoredMessages, autosaveNumber, same ? 1 : 0);
    return 0;
}

}

class TestTarvikSettings : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Stays empty if the child fails or times out, so comparisons with an expected text fail
        // too.
        QMap<QString, QString> report;
        QMap<QString, QVariant> stored;
    };

    static Run run(const QString& scenario, const QVariantMap& seed)
    {
        // Deletes the folder when run() returns. The results are copied into Run before that.
        QTemporaryDir home;
        const QString file = home.path() + QStringLiteral("/Tarvik/Tarvik.conf");
        {
            // The inner scope matters: the destructor writes the seed to disk before the child
            // starts.
            QSettings settings(file, QSettings::IniFormat);
            for (auto it = seed.cbegin(); it != seed.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the child only. Qt looks for the user's settings under this folder, which leads
        // the child to the seeded Tarvik/Tarvik.conf.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), scenario});
        Run result;
        if (!child.waitForFinished(120000) || child.exitCode() != 0)
            return result;
        // For "autosave=20" the sign is at 8, giving the key "autosave" and the value "20". The
        // empty piece after the last newline has no sign, so indexOf() returns -1 and it is
        // skipped.
        for (const QString& line : QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                result.report.insert(line.left(equals), line.mid(equals + 1));
        }
        QSettings settings(file, QSettings::IniFormat);
        for (const QString& key : settings.allKeys())
            result.stored.insert(key, settings.value(key));
        return result;
    }

private slots:
    // The Editor and the tools store their own fallbacks first; the first
    // use of the shared handle then writes the defaults over seven keys.
    void emptyStore()
    {
        const Run result = run(QStringLiteral("window"), {});
        QCOMPARE(result.report.value(QStringLiteral("restored")), QStringLiteral("1"));
        QCOMPARE(result.report.value(QStringLiteral("autosave")), QStringLiteral("20"));
        QCOMPARE(result.stored.value(QStringLiteral("InitTarvikSetting")).toBool(), true);
        QCOMPARE(result.stored.value(QStringLiteral("penWidth")).toDouble(), 2.0);
        QCOMPARE(result.stored.value(QStringLiteral("pencilWidth")).toDouble(), 1.0);
        QCOMPARE(result.stored.value(QStringLiteral("eraserWidth")).toDouble(), 10.0);
        QCOMPARE(result.stored.value(QStringLiteral("brushWidth")).toDouble(), 15.0);
        QCOMPARE(result.stored.value(QStringLiteral("brushFeather")).toDouble(), 15.0);
        QCOMPARE(result.stored.value(QStringLiteral("autosaveNumber")).toInt(), 15);
        QCOMPARE(result.stored.value(QStringLiteral("toolCursors")).toBool(), true);
        // These two are not touched by the defaults: storeWithOnlyTheMarker finds the same 12 and
        // 50 without a restore.
        QCOMPARE(result.stored.value(QStringLiteral("fps")).toInt(), 12);
        QCOMPARE(result.stored.value(QStringLiteral("onionLayer1Opacity")).toInt(), 50);
    }

    // A store that has been set up: only the components' own fallbacks.
    void storeWithOnlyTheMarker()
    {
        const Run result = run(QStringLiteral("editor"), {{QStringLiteral("InitTarvikSetting"), true}});
        QCOMPARE(result.report.value(QStringLiteral("restored")), QStringLiteral("0"));
        QCOMPARE(result.stored.value(QStringLiteral("autosaveNumber")).toInt(), 20);
        QCOMPARE(result.stored.value(QStringLiteral("fps")).toInt(), 12);
        QCOMPARE(result.stored.value(QStringLiteral("onionLayer1Opacity")).toInt(), 50);
        QCOMPARE(result.stored.value(QStringLiteral("onionLayer2Opacity")).toInt(), 0);
        QCOMPARE(result.stored.value(QStringLiteral("onionLayer3Opacity")).toInt(), 0);
        QCOMPARE(result.stored.value(QStringLiteral("pencilWidth")).toDouble(), 1.0);
        // The pen shows which source won: 1.5 is the tool's own fallback, while the first-run
        // defaults would have left 2.0.
        QCOMPARE(result.stored.value(QStringLiteral("penWidth")).toDouble(), 1.5);
        QCOMPARE(result.stored.value(QStringLiteral("eraserWidth")).toDouble(), 24.0);
        QCOMPARE(result.stored.value(QStringLiteral("brushWidth")).toDouble(), 48.0);
        QCOMPARE(result.stored.value(QStringLiteral("brushFeather")).toDouble(), 70.0);
        QCOMPARE(result.stored.value(QStringLiteral("curveSmoothing")).toInt(), 20);
        QCOMPARE(result.stored.value(QStringLiteral("background")).toString(), QStringLiteral("white"));
        QVERIFY(!result.stored.contains(QStringLiteral("autosave")));
        QVERIFY(!result.stored.contains(QStringLiteral("toolCursors")));
    }

    void markerOfAnyValueKeepsTheStore()
    {
        // The marker is false here, yet nothing is restored: its presence counts, not its value.
        // The seeded pen width of 7.0 therefore survives.
        const Run result = run(QStringLiteral("window"), {{QStringLiteral("InitTarvikSetting"), false},
                                                          {QStringLiteral("penWidth"), 7.0}});
        QCOMPARE(result.report.value(QStringLiteral("restored")), QStringLiteral("0"));
        QCOMPARE(result.stored.value(QStringLiteral("penWidth")).toDouble(), 7.0);
        QCOMPARE(result.stored.value(QStringLiteral("autosaveNumber")).toInt(), 20);
    }

    // Called before anything opened the shared handle, it opens it first.
    void restoreOnItsOwn()
    {
        const Run result = run(QStringLiteral("restore"), {{QStringLiteral("penWidth"), 9.0}});
        // Only the presence of the line is checked, which shows that the child reached its report;
        // the number of restores is left open.
        QVERIFY(result.report.contains(QStringLiteral("restored")));
        QCOMPARE(result.stored.value(QStringLiteral("penWidth")).toDouble(), 2.0);
        QCOMPARE(result.stored.value(QStringLiteral("InitTarvikSetting")).toBool(), true);
    }

    void oneSharedHandle()
    {
        // "handle" matches no named scenario and so reaches the last branch of runChild(). Two
        // calls are compared and a third syncs, yet only one restore may be counted.
        const Run result = run(QStringLiteral("handle"), {});
        QCOMPARE(result.report.value(QStringLiteral("same")), QStringLiteral("1"));
        QCOMPARE(result.report.value(QStringLiteral("restored")), QStringLiteral("1"));
    }
};

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(tarvik);
    // Must come before the QCoreApplication below, since runChild() creates its own QApplication
    // and a process may hold only one application object. The count of 3 is the program name,
    // "--child" and the scenario.
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), argc, argv);
    QCoreApplication app(argc, argv);
    TestTarvikSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tarviksettings.moc"
