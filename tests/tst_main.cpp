#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "bitmapimage.h"
#include "editor.h"
#include "guitestutil.h"
#include "interface/mainwindow2/documentversions.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "mainwindow2.h"
#include "object.h"
#include "scribblearea.h"

// The tarvik program run as a user runs it: the command line, its messages
// and exit codes, and the image sequences it writes without a window.
class TestMain : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString document; // bitmap keys at 1 (red square) and 3 (blue square)
    QString cameraDocument;

    struct Result
    {
        int exitCode = -1;
        QStringList lines;
        // The lines from the first that equals `first` on.
        QStringList from(const QString& first) const
        {
            const int start = lines.indexOf(first);
            return start < 0 ? QStringList() : lines.mid(start);
        }
    };

    // The program with a private settings store and neither a display nor a
    // chosen platform, unless `environment` adds them.
    static Result run(const QStringList& arguments, const QStringList& environment = {})
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TARVIK_PROGRAM), arguments);
        Result result;
        if (!program.waitForFinished(240000)) {
            program.kill();
            program.waitForFinished();
        }
        result.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        result.lines = QString::fromLocal8Bit(program.readAll()).split('\n');
        return result;
    }

    static QStringList usage()
    {
        const QString program = QStringLiteral(TARVIK_PROGRAM);
        return {"Syntax:", "    " + program + " FILENAME --export-sequence PATH", "Example:",
                "    " + program + " /path/to/your/file.tvk --export-sequence /path/to/export/file.png"};
    }

    static QStringList filesIn(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    static void square(Object* object, int frame, QColor colour)
    {
        auto* layer = static_cast<LayerBitmap*>(object->getLayer(0));
        layer->addImageAtFrame(frame);
        *layer->getBitmapImageAtFrame(frame) = BitmapImage(object, QRect(0, 0, 10, 10), colour);
    }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        QVERIFY(dir.isValid());
        {
            MainWindow2 window;
            square(window.object, 1, Qt::red);
            square(window.object, 3, Qt::blue);
            window.scribbleArea->setMyView(QTransform::fromScale(2, 2));
            document = dir.filePath("film.tvk");
            QVERIFY(documentversions::save(window, document));
        }
        {
            MainWindow2 window;
            square(window.object, 1, Qt::red);
            auto* camera = static_cast<LayerCamera*>(window.object->getLayer(2));
            QDomDocument doc;
            QDomElement element = camera->createDomElement(doc);
            element.setAttribute("width", 320);
            element.setAttribute("height", 200);
            camera->loadDomElement(element, QString());
            window.editor->setCurrentLayer(2);
            cameraDocument = dir.filePath("camera.tvk");
            QVERIFY(documentversions::save(window, cameraDocument));
        }
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("output");
        const QString exporting = "Exporting image sequence...";
        QTest::newRow("the option alone") << QStringList{"--export-sequence"}
                                          << QStringList{exporting, "Error: No input file specified.",
                                                         "Error: No output file specified."} + usage();
        QTest::newRow("no output") << QStringList{"a.tvk", "--export-sequence"}
                                   << QStringList{exporting, "Error: No output file specified."} + usage();
        QTest::newRow("no input") << QStringList{"--export-sequence", "out.png"}
                                  << QStringList{exporting, "Error: No input file specified."} + usage();
        QTest::newRow("every argument empty") << QStringList{"", ""}
                                              << QStringList{"Error: Invalid commandline options."} + usage();
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, output);
        const Result result = run(arguments);
        QCOMPARE(result.exitCode, 1);
        QStringList lines = result.from(output.first());
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        QCOMPARE(lines, output);
    }

    void exports_data()
    {
        QTest::addColumn<QStringList>("arguments"); // "DOC", "CAMERA" and "OUT/" stand for the paths
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("warning");
        const QStringList png{"anim0001.png", "anim0002.png", "anim0003.png"};
        QTest::newRow("document first") << QStringList{"DOC", "--export-sequence", "OUT/anim.png"} << png << false;
        QTest::newRow("document last") << QStringList{"--export-sequence", "OUT/anim.png", "DOC"} << png << false;
        QTest::newRow("later arguments ignored")
            << QStringList{"DOC", "--export-sequence", "OUT/anim.png", "--export-sequence", "OUT/other.png", "more"}
            << png << false;
        QTest::newRow("jpg") << QStringList{"DOC", "--export-sequence", "OUT/anim.jpg"}
                             << QStringList{"anim0001.jpg", "anim0002.jpg", "anim0003.jpg"} << false;
        QTest::newRow("tif") << QStringList{"DOC", "--export-sequence", "OUT/anim.tif"}
                             << QStringList{"anim0001.tif", "anim0002.tif", "anim0003.tif"} << false;
        QTest::newRow("bmp") << QStringList{"DOC", "--export-sequence", "OUT/anim.bmp"}
                             << QStringList{"anim0001.bmp", "anim0002.bmp", "anim0003.bmp"} << false;
        QTest::newRow("upper-case ending") << QStringList{"DOC", "--export-sequence", "OUT/anim.PNG"} << png << true;
        QTest::newRow("jpeg ending") << QStringList{"DOC", "--export-sequence", "OUT/anim.jpeg"} << png << true;
        QTest::newRow("no ending") << QStringList{"DOC", "--export-sequence", "OUT/anim"} << png << true;
    }

    // The frames of the document, one file per frame up to the last key,
    // without a display; a frame between keys holds the key before it.
    void exports()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(bool, warning);
        QTemporaryDir out;
        for (QString& argument : arguments) {
            argument.replace("DOC", document);
            argument.replace("OUT/", out.path() + "/");
        }
        const Result result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.lines.contains("Warning: Output format is not specified or unsupported."), warning);
        QCOMPARE(result.lines.contains("         Using PNG."), warning);
        QVERIFY(result.lines.contains("Done."));
        QCOMPARE(filesIn(out.path()), files);

        QList<QImage> frames;
        for (const QString& file : files)
            frames << QImage(out.filePath(file));
        for (const QImage& frame : frames)
            QCOMPARE(frame.size(), QSize(640, 480));
        if (files.first().endsWith(".jpg"))
            return; // lossy: the pixels are near, not equal
        // 640 x 480 centred on the origin, through the saved view (scale 2):
        // the 10 x 10 square at the origin covers 320..340 x 240..260.
        QCOMPARE(QColor(frames[0].pixel(335, 255)), QColor(Qt::red));
        QCOMPARE(frames[0].pixelColor(345, 265).alpha() == 255, files.first().endsWith(".bmp"));
        QCOMPARE(frames[1], frames[0]);
        QCOMPARE(QColor(frames[2].pixel(335, 255)), QColor(Qt::blue));
    }

    // A current camera layer frames the export with its own rectangle.
    void cameraSize()
    {
        QTemporaryDir out;
        const Result result = run({cameraDocument, "--export-sequence", out.filePath("cam.png")});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(filesIn(out.path()), QStringList{"cam0001.png"});
        const QImage frame(out.filePath("cam0001.png"));
        QCOMPARE(frame.size(), QSize(320, 200));
        QCOMPARE(QColor(frame.pixel(165, 105)), QColor(Qt::red));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments"); // "DOC" and "OUT/" stand for the paths
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing document") << QStringList{"OUT/missing.tvk", "--export-sequence", "OUT/anim.png"} << 2
                                          << "Error: Cannot open OUT/missing.tvk: The file cannot be read (No such file or directory).";
        QTest::newRow("not a document") << QStringList{"OUT/notes.tvk", "--export-sequence", "OUT/anim.png"} << 2
                                        << "Error: Cannot open OUT/notes.tvk: It is not an XML file";
        QTest::newRow("layerless document") << QStringList{"OUT/empty.tvk", "--export-sequence", "OUT/anim.png"} << 2
                                            << "Error: Cannot open OUT/empty.tvk: It holds no layer.";
        // The path after the option is the output, whatever it names.
        QTest::newRow("document right after the option")
            << QStringList{"--export-sequence", "DOC", "OUT/anim.png"} << 2 << "Error: Cannot open OUT/anim.png: ";
        QTest::newRow("unwritable output") << QStringList{"DOC", "--export-sequence", "OUT/no folder/anim.png"} << 3
                                           << "Error: The image sequence could not be written to OUT/no folder/anim.png.";
    }

    // Failures say why, exit with their own code and write nothing.
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir out;
        QFile notes(out.filePath("notes.tvk"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("plain text");
        notes.close();
        QFile empty(out.filePath("empty.tvk"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.write("<!DOCTYPE TarvikDocument><document><editor/></document>");
        empty.close();
        for (QString& argument : arguments) {
            argument.replace("DOC", document);
            argument.replace("OUT/", out.path() + "/");
        }
        message.replace("DOC", document).replace("OUT/", out.path() + "/");
        const QStringList before = filesIn(out.path());
        const QStringList documentFolder = filesIn(dir.path());
        const Result result = run(arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(!result.lines.filter(QRegularExpression("^" + QRegularExpression::escape(message))).isEmpty(),
                 qPrintable(result.lines.filter("Error").join('\n')));
        QVERIFY(!result.lines.contains("Done."));
        QCOMPARE(filesIn(out.path()), before);
        QCOMPARE(filesIn(dir.path()), documentFolder);
    }

    // Without the option the program opens the first path in its window and
    // ignores the rest.
    void opensTheFirstDocument()
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TARVIK_PROGRAM), {document, cameraDocument});
        QVERIFY(program.waitForStarted(60000));
        QByteArray output;
        QDeadlineTimer deadline(120000);
        while (!output.contains("Current File Path=") && !deadline.hasExpired()) {
            program.waitForReadyRead(100);
            output += program.readAll();
        }
        program.terminate();
        QVERIFY(program.waitForFinished(60000));
        output += program.readAll();
        QVERIFY2(output.contains("Current File Path= " + document.toLocal8Bit()), output.right(2000).constData());
        QVERIFY(!output.contains(cameraDocument.toLocal8Bit()));
    }
};

TARVIK_GUI_TEST_MAIN(TestMain)
#include "tst_main.moc"
