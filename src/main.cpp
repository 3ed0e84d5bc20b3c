#include <QApplication>
#include <QIcon>
#include <QString>

#include "editor.h"
#include "mainwindow2.h"
#include "plaindebug.h"
#include "platform.h"

namespace {

const char* const exportOption = "--export-sequence";

// Exit codes beside the event loop's: 1 for a wrong command line, then a
// document that cannot be opened and an export that failed.
enum ExitCode { UsageError = 1, OpenFailed = 2, ExportFailed = 3 };

int usage(const QString& program)
{
    plainDebug() << "Syntax:";
    plainDebug() << "   " << program << "FILENAME --export-sequence PATH";
    plainDebug() << "Example:";
    plainDebug() << "   " << program << "/path/to/your/file.tvk --export-sequence /path/to/export/file.png";
    return UsageError;
}

struct CommandLine
{
    QString program;
    QString inputPath;
    QString outputPath;
    bool exportMode = false;
};

// The output is the argument right after the first option; the input the
// first other argument; the rest is ignored.
CommandLine parse(int argc, char* argv[])
{
    CommandLine line;
    line.program = QString::fromLocal8Bit(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (line.exportMode && line.outputPath.isEmpty())
            line.outputPath = argument;
        else if (argument == QLatin1String(exportOption))
            line.exportMode = true;
        else if (line.inputPath.isEmpty())
            line.inputPath = argument;
    }
    return line;
}

QString formatOf(const QString& output)
{
    const struct {
        const char* ending;
        const char* format;
    } formats[] = {{".png", "PNG"}, {".jpg", "JPG"}, {".tif", "TIF"}, {".bmp", "BMP"}};
    for (const auto& entry : formats) {
        if (output.endsWith(QLatin1String(entry.ending)))
            return QLatin1String(entry.format);
    }
    plainDebug() << "Warning: Output format is not specified or unsupported.";
    plainDebug() << "         Using PNG.";
    return QStringLiteral("PNG");
}

}

int main(int argc, char* argv[])
{
    fixXmlAttributeOrder();
    const CommandLine line = parse(argc, argv);
    // What shows no window needs no display: without one it runs on Qt's
    // offscreen platform rather than failing to start (a platform the user
    // chose stays).
    if ((line.exportMode || (argc > 1 && line.inputPath.isEmpty())) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(tarvik);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/icon.png")));
    initialise();

    MainWindow2 window;
    window.setWindowTitle(MainWindow2::defaultTitle());

    if (argc <= 1) {
        window.show();
        return app.exec();
    }
    const QString& inputPath = line.inputPath;
    const QString& outputPath = line.outputPath;

    if (!line.exportMode) {
        if (inputPath.isEmpty()) {
            plainDebug() << "Error: Invalid commandline options.";
            return usage(line.program);
        }
        window.show();
        if (!window.openObject(inputPath))
            window.warnUnreadable(inputPath);
        return app.exec();
    }

    plainDebug() << "Exporting image sequence...";
    if (inputPath.isEmpty())
        plainDebug() << "Error: No input file specified.";
    if (outputPath.isEmpty())
        plainDebug() << "Error: No output file specified.";
    if (inputPath.isEmpty() || outputPath.isEmpty())
        return usage(line.program);

    // Nothing is written for a document that cannot be opened.
    if (!window.openObject(inputPath)) {
        plainDebug() << "Error: Cannot open " + inputPath + ": " + window.openError();
        return OpenFailed;
    }
    if (!window.editor->exportSeqCLI(outputPath, formatOf(outputPath))) {
        plainDebug() << "Error: The image sequence could not be written to " + outputPath + ".";
        return ExportFailed;
    }
    plainDebug() << "Done.";
    return 0;
}
