/*
 * Prints the canvas and exports it as SVG into a temporary folder, then reads the written files
 * back and compares their contents with the expected geometry. Two indirect channels carry the
 * evidence: debug lines written during printing, which are captured while a DebugLines object
 * lives, and dialogs, which are answered from a queue. Both have to be set up before the call
 * under test, because that call may not return until its dialogs are closed. The PDF is parsed
 * just far enough to place rectangles and pictures on the page, so the check doesn't depend on a
 * PDF library.
 */
#include <QAction>
#include <QComboBox>
#include <QDomDocument>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "beziercurve.h"
#include "editor.h"
#include "fittransform.h"
#include "choosinghost.h"
#include "guitestutil.h"
#include "dialoganswers.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

namespace {

// The debug lines written while it lives, passed on as well.
class DebugLines
{
public:
    // A message handler is a plain function without an object, so the lines and the earlier
    // handler are kept in statics shared by all instances. Hence one instance at a time: a second
    // one would store capture() as its own predecessor, and capture() would then call itself
    // without end.
    DebugLines()
    {
        lines().clear();
        previous() = qInstallMessageHandler(capture);
    }
    // Puts the earlier handler back, so messages after this scope are no longer collected.
    ~DebugLines() { qInstallMessageHandler(previous()); }
    // The start is used as a regular expression anchored at the beginning of the line, so
    // characters with a special meaning in patterns would need escaping.
    QStringList starting(const QString& start) const { return lines().filter(QRegularExpression("^" + start)); }

private:
    static QStringList& lines()
    {
        static QStringList list;
        return list;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    // Keeps debug messages alone, but hands messages of every type on, so warnings still reach the
    // test log.
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtDebugMsg)
            lines() << text;
        // The stored handler starts as null, and calling through a null pointer would crash.
        if (previous())
            previous()(type, context, text);
    }
};

// What a PDF file holds, read by hand: its pages, their boxes and the
// matrices of its (compressed) page content.
struct Pdf
{
    explicit Pdf(const QString& path)
    {
        QFile file(path);
        // A file that can't be opened leaves pages at 0 and the lists empty, so the caller's page
        // count comparison fails with a plain message.
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray data = file.readAll();
        // fromLatin1(QByteArray) would stop at the first zero byte.
        const QString text = QString::fromLatin1(data.constData(), data.size());
        // Counts page objects without the page tree node, whose type is /Pages: the word boundary
        // after "Page" rules it out.
        pages = text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)")));
        // Matches boxes that start at the origin, so the two captured numbers are the width and
        // height in points.
        const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
        for (auto it = box.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            mediaBoxes << QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
        }
        // Each content stream is zlib data; qUncompress wants its size first.
        int at = 0;
        while ((at = data.indexOf("/FlateDecode", at)) >= 0) {
            // Skips the six letters of "stream" and the line end after it, which is either CR LF
            // or a single LF. One byte too many or too few would break the zlib data.
            const int start = data.indexOf("stream", at) + 6;
            const int body = start + (data.at(start) == '\r' ? 2 : 1);
            const int end = data.indexOf("endstream", body);
            // The size is four big-endian bytes; 00100000 in hex is 1 MiB, a starting guess for
            // the output buffer. Streams of every kind are unpacked this way and joined in
            // content, not just page drawing.
            QByteArray packed = QByteArray::fromHex("00100000") + data.mid(body, end - body);
            const QByteArray unpacked = qUncompress(packed);
            content += QString::fromLatin1(unpacked.constData(), unpacked.size());
            at = end;
        }
        // The content's graphics states followed far enough to place its
        // rectangles and pictures on the page, in points.
        QList<QTransform> states{QTransform()};
        // PDF writes operands before their operator, so tokens are gathered here until an operator
        // uses them.
        QStringList operands;
        for (const QString& token : content.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            // Fetched anew for every token, since "q" and "Q" change which state is on top. The
            // list never becomes empty, so last() is valid.
            QTransform& current = states.last();
            if (token == QLatin1String("q")) {
                // The explicit copy is made before the list grows, as growing may move the element
                // that current refers to.
                states << QTransform(current);
            } else if (token == QLatin1String("Q")) {
                // The bottom state stays even if there are more "Q" than "q".
                if (states.size() > 1)
                    states.removeLast();
            } else if (token == QLatin1String("cm") && operands.size() >= 6) {
                const QStringList m = operands.mid(operands.size() - 6);
                // The new matrix stands on the left, so a point passes through it first and
                // through the outer ones after. With an outer scale of 2 and an inner shift of 10,
                // the origin goes to 10 and then to 20.
                current = QTransform(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble(),
                                     m[4].toDouble(), m[5].toDouble())
                          * current;
            } else if (token == QLatin1String("re") && operands.size() >= 4) {
                const QStringList r = operands.mid(operands.size() - 4);
                rectangles << current.mapRect(
                    QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()));
            } else if (token == QLatin1String("Do")) {
                // A PDF picture is drawn as the unit square, and the matrix alone gives it size
                // and place: a scale of 400 by 300 makes it 400 by 300 points.
                pictures << current.mapRect(QRectF(0, 0, 1, 1));
            }
            // Operators start with a letter or a quote and end the operand list. Numbers and names
            // such as those with a leading slash are kept for the operator that follows.
            if (token.at(0).isLetter() || token.at(0) == QLatin1Char('\''))
                operands.clear();
            else
                operands << token;
        }
    }
    int pages = 0;
    QList<QSizeF> mediaBoxes;
    QString content;
    // Both lists keep the drawing order, which pdf() relies on when it takes the first rectangle
    // and the last picture.
    QList<QRectF> rectangles;
    QList<QRectF> pictures;
};

// Compares the text without its mnemonic ampersand and returns null if no action matches. text()
// returns a copy, so removing the ampersand doesn't alter the action.
QAction* printAction(QWidget* preview)
{
    for (QAction* action : preview->findChildren<QAction*>())
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("Print"))
            return action;
    return nullptr;
}

// The preview's Print button asks where to print: Qt's print dialog (its
// "Print to File (PDF)" entry and file name), or a PDF file dialog when the
// printer is a PDF printer already.
DialogAnswers::Answer printToFile(const QString& path)
{
    // The path is captured by value because the answer runs later, when this function has already
    // returned.
    return [path](QWidget* dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            files->selectFile(path);
            // accept() isn't public in QFileDialog, so it is called through the base class, where
            // it is.
            static_cast<QDialog*>(files)->accept();
            return;
        }
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (printers && name) {
            printers->setCurrentIndex(printers->count() - 1); // the file entry comes last
            name->setText(path);
            static_cast<QDialog*>(dialog)->accept();
            return;
        }
        // An unknown dialog is rejected instead of being left open, which would keep its caller
        // waiting.
        static_cast<QDialog*>(dialog)->reject();
    };
}

}

// The canvas printed (preview, paper, PDF) and saved as an SVG picture.
class TestPrintSvg : public QObject
{
    Q_OBJECT

    struct Host : ChoosingHost
    {
        void printTo(QPrinter* printer)
        {
            // The slot is called by name, which works whatever its access. Editor and test share a
            // thread, so the call has finished when this returns. The name and argument type must
            // match the slot's declaration, as a mismatch is noticed only at run time.
            QMetaObject::invokeMethod(&editor, "printAndPreview", Q_ARG(QPrinter*, printer));
        }
    };

    // One folder serves all tests and is removed with this object. The tests use different file
    // names so that none reads a file left by another.
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        QVERIFY(dir.isValid());
    }
    void init() { guitest::resetSettings(); }

    void fit_data()
    {
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<QRectF>("page");
        QTest::addColumn<QRectF>("placed");
        // The smaller of the two ratios wins: 960/800 is 1.2 and 1320/600 is 2.2, so the content
        // becomes 960 by 720. In the next row 0.5 beats 2.5, and the result also starts at the
        // page's own corner.
        QTest::newRow("fills the width") << QSizeF(800, 600) << QRectF(0, 0, 960, 1320) << QRectF(0, 0, 960, 720);
        QTest::newRow("fills the height") << QSizeF(800, 600) << QRectF(10, 20, 2000, 300)
                                          << QRectF(10, 20, 400, 300);
        QTest::newRow("exactly") << QSizeF(50, 100) << QRectF(0, 0, 100, 200) << QRectF(0, 0, 100, 200);
        // A zero width on either side has no usable ratio. The expected result is an empty
        // rectangle at the page's top-left corner.
        QTest::newRow("no content") << QSizeF(0, 30) << QRectF(0, 0, 100, 200) << QRectF(0, 0, 0, 0);
        QTest::newRow("no page") << QSizeF(10, 30) << QRectF(5, 5, 0, 200) << QRectF(5, 5, 0, 0);
    }
    void fit()
    {
        QFETCH(QSizeF, content);
        QFETCH(QRectF, page);
        QFETCH(QRectF, placed);
        QCOMPARE(fitTransform(content, page).mapRect(QRectF(QPointF(0, 0), content)), placed);
    }

    // One page at screen resolution, the orientation of the printer, the
    // canvas scaled alike in both directions to fill the printable width or
    // height.
    void pdf_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("wide, portrait") << QSize(800, 300) << false;
        QTest::newRow("tall, portrait") << QSize(200, 580) << false;
        QTest::newRow("wide, landscape") << QSize(800, 300) << true;
    }
    void pdf()
    {
        QFETCH(QSize, canvas);
        QFETCH(bool, landscape);
        Host host;
        QVERIFY(host.show(canvas));
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        // The .pdf ending makes QPrinter write a PDF file instead of using a printer.
        printer.setOutputFileName(path);
        DebugLines debug;
        host.printTo(&printer);

        // The line has the form "page: width x height". Split at the spaces, the numbers are parts
        // 1 and 3.
        const QStringList pageLine = debug.starting(QStringLiteral("page: "));
        QCOMPARE(pageLine.size(), 1);
        QCOMPARE(debug.starting(QStringLiteral("image: ")),
                 QStringList{QStringLiteral("image: %1 x %2").arg(canvas.width()).arg(canvas.height())});
        const QStringList page = pageLine.first().split(QLatin1Char(' '));
        // The same smaller-ratio rule as in fit(). On a page of 960 by 1320 pixels, for example, a
        // canvas of 800 by 300 gets the scale 1.2 and covers 960 by 360 pixels, which is 720 by
        // 270 points.
        const qreal scale = qMin(page.at(1).toDouble() / canvas.width(), page.at(3).toDouble() / canvas.height());

        const Pdf pdf(path);
        QCOMPARE(pdf.pages, 1);
        QCOMPARE(pdf.mediaBoxes.size(), 1);
        QCOMPARE(pdf.mediaBoxes.first().width() > pdf.mediaBoxes.first().height(), landscape);
        // Pixels are three quarters of a point. The canvas's window fill and
        // its picture both cover the fitted rectangle, at the page's top-left.
        const QSizeF fitted = QSizeF(canvas) * scale * 0.75;
        // Checked before last() is called below, which needs a non-empty list. The page content is
        // shown on failure, since the numbers alone explain little.
        QVERIFY2(!pdf.pictures.isEmpty(), qPrintable(pdf.content));
        const QRectF fill = pdf.rectangles.first();
        QVERIFY2(qAbs(fill.width() - fitted.width()) < 0.01, qPrintable(pdf.content));
        QVERIFY2(qAbs(fill.height() - fitted.height()) < 0.01, qPrintable(pdf.content));
        const QRectF picture = pdf.pictures.last();
        // The fill was checked for size, and here the picture is held against it edge by edge,
        // within a hundredth of a point. A picture scaled or shifted separately from its
        // background would show up.
        for (qreal difference : {picture.left() - fill.left(), picture.top() - fill.top(),
                                 picture.width() - fill.width(), picture.height() - fill.height()})
            QVERIFY2(qAbs(difference) < 0.01, qPrintable(pdf.content));
    }

    void pdfThatCannotBeWritten()
    {
        Host host;
        QPrinter printer(QPrinter::HighResolution);
        // The folders don't exist, so the file can't be created, whatever the rights of the user
        // running the test.
        const QString path = dir.filePath(QStringLiteral("missing/folder/out.pdf"));
        printer.setOutputFileName(path);
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        host.printTo(&printer);
        QCOMPARE(answers.messages.size(), 1);
        // Compared by its beginning, because the reason after the colon can differ between
        // systems.
        QVERIFY(answers.messages.first().startsWith("Warning | The file " + path + " could not be written: "));
    }

    // The preview draws its page; its Print button writes the PDF once, and
    // nothing prints again when the preview has closed.
    void previewPrintsOnce()
    {
        Host host;
        QVERIFY(host.show(QSize(400, 300)));
        const QString path = dir.filePath(QStringLiteral("preview.pdf"));
        DebugLines debug;
        DialogAnswers answers;
        bool nothingWrittenWhilePreviewing = false;
        // The answers are used in this order: the preview, the print dialog it opens, and a spare
        // one that does nothing. The print dialog opens from inside the first answer, while
        // trigger() is still running.
        answers
            .then([&](QWidget* dialog) {
                QVERIFY(qobject_cast<QPrintPreviewDialog*>(dialog));
                // Stored now and verified after print() has returned. The "page: " line stands for
                // real printing, so it must be missing while the preview is merely drawn.
                nothingWrittenWhilePreviewing = debug.starting(QStringLiteral("page: ")).isEmpty();
                if (QAction* print = printAction(dialog))
                    print->trigger();
                // Left open, it would wait for ever.
                if (dialog->isVisible())
                    static_cast<QDialog*>(dialog)->reject();
            })
            .then(printToFile(path))
            // The preview may be met again between the print dialog's closing
            // and its own.
            .then([](QWidget*) {});
        host.editor.print();
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(';')));
        QVERIFY(nothingWrittenWhilePreviewing);
        // One line means one print run. A second one after the preview's closing would write the
        // same file again and go unnoticed in the page count below.
        QCOMPARE(debug.starting(QStringLiteral("page: ")).size(), 1);
        QCOMPARE(Pdf(path).pages, 1);
    }

    void previewClosed()
    {
        Host host;
        DebugLines debug;
        DialogAnswers answers;
        // Closing the preview is a normal way out: it must neither print nor show a message.
        answers.cancel();
        host.editor.print();
        QVERIFY(answers.done());
        QVERIFY(answers.messages.isEmpty());
        QVERIFY(debug.starting(QStringLiteral("page: ")).isEmpty());
    }

    // --- SVG --------------------------------------------------------------------

    void svg_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("bitmap layer") << 0 << false;
        QTest::newRow("vector layer") << 1 << true;
        QTest::newRow("camera layer") << 2 << false;
    }
    void svg()
    {
        QFETCH(int, layer);
        QFETCH(bool, drawn);
        Host host;
        BezierCurve curve(QList<QPointF>{QPointF(0, 0), QPointF(20, 10)});
        auto* vectors = static_cast<LayerVector*>(host.editor.object->getLayer(1));
        // The curve always goes into the vector layer, whichever layer is current. The bitmap and
        // camera rows thus show that the export leaves out the drawings of layers that aren't
        // current.
        vectors->getVectorImageAtFrame(1)->curves.append(curve);
        host.editor.setCurrentLayer(layer);
        const QString path = dir.filePath(QStringLiteral("%1.svg").arg(QTest::currentDataTag()));
        host.chooser.answer = path;
        host.editor.saveSvg();
        // The third part is the start path of the file dialog, empty as nothing has been saved
        // yet.
        QCOMPARE(host.chooser.asked, QStringList{"save | Save SVG |  | SVG files (*.svg)"});
        QCOMPARE(host.editor.lastSvgPath, path);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument svg;
        QVERIFY(svg.setContent(&file));
        const QDomElement root = svg.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("svg"));
        QCOMPARE(root.attribute(QStringLiteral("viewBox")), QStringLiteral("0 0 700 500"));
        QCOMPARE(root.firstChildElement(QStringLiteral("title")).text(), QStringLiteral("SVG Generator Example Drawing"));
        QCOMPARE(root.firstChildElement(QStringLiteral("desc")).text(),
                 QStringLiteral("An SVG drawing created by the SVG Generator Example provided with Qt."));
        // Several element kinds are counted, so the test doesn't depend on which of them a curve
        // is written as.
        int shapes = 0;
        for (const char* tag : {"path", "rect", "image", "polyline", "polygon"})
            shapes += svg.elementsByTagName(QLatin1String(tag)).size();
        QCOMPARE(shapes > 0, drawn);
        // The export selects everything on the current vector frame first.
        QCOMPARE(vectors->getVectorImageAtFrame(1)->isSelected(0), drawn);
        QCOMPARE(host.canvas()->selectionActive, drawn);

        // The next save starts at the file chosen; a cancel writes nothing.
        host.chooser.answer.clear();
        // The first save left a file here. It has to go before the second call, or its presence
        // would say nothing about whether the cancelled save wrote one.
        QVERIFY(QFile::remove(path));
        host.editor.saveSvg();
        QCOMPARE(host.chooser.asked.last(), "save | Save SVG | " + path + " | SVG files (*.svg)");
        QCOMPARE(host.editor.lastSvgPath, path);
        QVERIFY(!QFile::exists(path));
    }

    void svgThatCannotBeWritten()
    {
        Host host;
        // The chooser returns this path as if the user had picked it, so the failure comes when
        // the file is written and not in the dialog.
        const QString path = dir.filePath(QStringLiteral("no/such/folder.svg"));
        host.chooser.answer = path;
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        host.editor.saveSvg();
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages.first().startsWith("Warning | The file " + path + " could not be written: "));
    }
};

TARVIK_GUI_TEST_MAIN(TestPrintSvg)
#include "tst_printsvg.moc"
