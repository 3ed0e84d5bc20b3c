/*
 * Checks how a vector frame of strokes and filled areas behaves in memory and on disk. Most cases
 * build a small frame or read a file, call one operation and compare stroke numbers, point
 * references, colours or coordinates with values worked out by hand. Areas hold no geometry of
 * their own: they name points as pairs of stroke and vertex number, so many cases check that these
 * pairs stay right when strokes are loaded, dropped or moved by the selection. The cases share no
 * state beyond the helper functions and can run in any order.
 */
#include <QtTest>

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include "object.h"
#include "vectorimage.h"
#include "vectortestutil.h"

namespace {

// Two strokes meeting at (10,0) and (10,10), and one area over them.
VectorImage sampleFrame()
{
    // The four corners of the square are named by five references, because (0,0) is both the
    // origin of stroke 0 and the last vertex of stroke 1. Vertex number -1 means a stroke's
    // origin, and real vertices count from 0. Many expected values below depend on these
    // coordinates and on colours 2, 3 and 4, so changing them affects much of the class.
    VectorImage image(nullptr);
    BezierCurve first = straightCurve({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}, 2);
    // These three values are set explicitly on the first stroke only, and invisibility on the
    // second, so that the round trip has both set and untouched properties to compare.
    first.setWidth(2.5);
    first.setFeather(1.5);
    first.setVariableWidth(true);
    image.curves.append(first);
    BezierCurve second = straightCurve({QPointF(10, 10), QPointF(0, 10), QPointF(0, 0)}, 3);
    second.setInvisibility(true);
    image.curves.append(second);
    image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}}), 4));
    return image;
}

// Returns the path on success and an empty string if the file cannot be opened, which callers
// check before relying on the file. The local QFile closes as the function returns, so the text is
// flushed and can be read back at once.
QString writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text);
    return path;
}

// Joins the name to the data folder given at build time by the TARVIK_TEST_DATA macro. The result
// is a new string, so the name only has to live for the duration of the call.
QString fixture(const char* name)
{
    return QString(TARVIK_TEST_DATA) + "/" + name;
}

} // namespace

// Qt Test runs the private slots as separate cases. A slot with the suffix _data fills the table
// for the slot of the same name, which then runs once per row and fetches its values by column
// name and type.
class TestVectorImage : public QObject
{
    Q_OBJECT

private slots:
    void fileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("001.001.vec");
        const VectorImage source = sampleFrame();
        // The file is checked twice: first as raw text and XML, to pin down the format itself,
        // then through read(). A round trip alone would not notice a format change made on both
        // the writing and the reading side.
        QVERIFY(source.write(path, "VEC"));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("<!DOCTYPE TarvikVectorImage>"));
        QVERIFY(!text.contains("<?xml"));
        QDomDocument doc;
        QVERIFY(doc.setContent(text));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QString("image"));
        QCOMPARE(root.attribute("type"), QString("vector"));
        QStringList tags;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            tags << e.tagName();
        QCOMPARE(tags, QStringList({"curve", "curve", "area"}));

        VectorImage loaded(nullptr);
        // A new image starts out modified, so the flag is cleared first. Otherwise the check after
        // read() would pass even if reading never set it.
        loaded.setModified(false);
        QVERIFY(loaded.read(path));
        QVERIFY(loaded.isModified());
        QCOMPARE(loaded.curves.size(), 2);
        for (int c = 0; c < 2; ++c) {
            const BezierCurve& a = source.curves.at(c);
            const BezierCurve& b = loaded.curves.at(c);
            QCOMPARE(b.getVertexSize(), a.getVertexSize());
            // Starts at -1 to include the origin, which getVertexSize() does not count. For the
            // sample strokes the size is 2 and the loop compares -1, 0 and 1.
            for (int v = -1; v < a.getVertexSize(); ++v)
                QCOMPARE(b.getVertex(v), a.getVertex(v));
            QCOMPARE(b.getColourNumber(), a.getColourNumber());
            QCOMPARE(b.getWidth(), a.getWidth());
            QCOMPARE(b.getFeather(), a.getFeather());
            QCOMPARE(b.getVariableWidth(), a.getVariableWidth());
            QCOMPARE(b.isInvisible(), a.isInvisible());
        }
        QCOMPARE(loaded.areas.size(), 1);
        QCOMPARE(loaded.areas.at(0).vertex, source.areas.at(0).vertex);
        QCOMPARE(loaded.areas.at(0).getColourNumber(), 4);
        QVERIFY(!loaded.areas.at(0).isSelected());
        // The outline is rebuilt on load, so lookups work before any painting.
        QCOMPARE(loaded.getLastAreaNumber(QPointF(5, 5)), 0);
    }

    void emptyFrameFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("empty.vec");
        QVERIFY(VectorImage(nullptr).write(path, "VEC"));
        QDomDocument doc;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(doc.setContent(&file));
        QCOMPARE(doc.doctype().name(), QString("TarvikVectorImage"));
        QCOMPARE(doc.documentElement().tagName(), QString("image"));
        // Tests for any child node, not just elements, so an empty frame must not even leave text
        // or a comment inside the root.
        QVERIFY(doc.documentElement().firstChild().isNull());

        VectorImage loaded(nullptr);
        QVERIFY(loaded.read(path));
        QVERIFY(loaded.curves.isEmpty());
        QVERIFY(loaded.areas.isEmpty());
    }

    // Each row spoils the header or the XML as a whole, so the file has to be turned down before
    // any stroke is taken from it. The document type, the root tag and the type attribute are all
    // required.
    void readRejects_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("document file") << QByteArray(
            "<!DOCTYPE TarvikDocument><image type=\"vector\"/>");
        QTest::newRow("no document type") << QByteArray("<image type=\"vector\"/>");
        QTest::newRow("other root") << QByteArray(
            "<!DOCTYPE TarvikVectorImage><picture type=\"vector\"/>");
        QTest::newRow("bitmap image") << QByteArray(
            "<!DOCTYPE TarvikVectorImage><image type=\"bitmap\"/>");
        QTest::newRow("image without type") << QByteArray(
            "<!DOCTYPE TarvikVectorImage><image/>");
        QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n garbage");
        // Writing zero bytes still creates the file, so this row is about empty content. A file
        // that does not exist is tested separately.
        QTest::newRow("empty file") << QByteArray();
    }

    void readRejects()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString path = writeText(dir.filePath("x.vec"), text);
        QVERIFY(!path.isEmpty());
        // Starts from a filled, unmodified frame because a rejected read must leave the image as
        // it was. With an empty frame, a reader that cleared the image before failing would go
        // unnoticed.
        VectorImage image = sampleFrame();
        image.setModified(false);
        QVERIFY(!image.read(path));
        QCOMPARE(image.curves.size(), 2);
        QCOMPARE(image.areas.size(), 1);
        QVERIFY(!image.isModified());
    }

    void readRejectsFolderAndMissingFile()
    {
        QTemporaryDir dir;
        VectorImage image(nullptr);
        QVERIFY(!image.read(dir.path()));
        QVERIFY(!image.read(dir.filePath("missing.vec")));
    }

    // read() adds to what the image already holds: two strokes become four and one area becomes
    // two. Code that wants just the file's content must start with an empty image.
    void readTwiceAppends()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("f.vec");
        QVERIFY(sampleFrame().write(path, "VEC"));
        VectorImage image(nullptr);
        QVERIFY(image.read(path));
        QVERIFY(image.read(path));
        QCOMPARE(image.curves.size(), 4);
        QCOMPARE(image.areas.size(), 2);
        VERIFY_AREA_REFS(image);
    }

    void writeFailures()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.vec");
        QVERIFY(writeText(path, "old contents") == path);
        const VectorImage image = sampleFrame();

        // The expected message has to be registered before the call that prints it. Qt Test also
        // fails the case if the message never comes, so this line checks the output as well as
        // hiding it.
        QTest::ignoreMessage(QtDebugMsg, "--- Not the VEC format!");
        QVERIFY(!image.write(path, "PNG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The unknown format must be refused before the target is opened for writing, since
        // opening would already have emptied the existing file.
        QCOMPARE(file.readAll(), QByteArray("old contents"));
        // Closed here because the same path is written again further down.
        file.close();

        QVERIFY(!image.write(dir.filePath("no/such/folder/f.vec"), "VEC"));
        // The target is an existing folder. The write must fail and, as the next check shows, must
        // not replace the folder with a file.
        QVERIFY(!image.write(dir.path(), "VEC"));
        QVERIFY(QFileInfo(dir.path()).isDir());

        // A successful write replaces the old file whole.
        QVERIFY(image.write(path, "VEC"));
        VectorImage loaded(nullptr);
        QVERIFY(loaded.read(path));
        QCOMPARE(loaded.curves.size(), 2);
    }

    // Damaged files never crash; what cannot be used is dropped and every
    // remaining area reference names a point.
    void malformedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("curveCount");
        QTest::addColumn<int>("areaCount");
        QTest::newRow("references to missing points") << "vec_bad_refs.vec" << true << 2 << 1;
        QTest::newRow("areas without references") << "vec_empty_area.vec" << true << 1 << 0;
        QTest::newRow("non-numeric values") << "vec_nonnumeric.vec" << true << 1 << 1;
        QTest::newRow("huge and non-finite numbers") << "vec_huge.vec" << true << 2 << 1;
        QTest::newRow("curve without segments") << "vec_empty_curve.vec" << true << 2 << 1;
        // A file that is cut short is refused as a whole: read() returns false and none of the
        // strokes before the break are kept. The other rows are readable and lose just their
        // unusable parts.
        QTest::newRow("truncated") << "vec_truncated.vec" << false << 0 << 0;
    }

    void malformedFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, readable);
        QFETCH(int, curveCount);
        QFETCH(int, areaCount);
        VectorImage image(nullptr);
        // The temporary behind qPrintable lives until the end of the full expression, which is
        // long enough for fixture() to build its own string from it.
        QCOMPARE(image.read(fixture(qPrintable(file))), readable);
        QCOMPARE(image.curves.size(), curveCount);
        QCOMPARE(image.areas.size(), areaCount);
        VERIFY_AREA_REFS(image);
        // Painting what is left must not trip over anything either.
        QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
        // Nothing is compared after painting. The case passes if these calls return, including for
        // outlines built from damaged input.
        for (int mode : {0, 2, 3, 4})
            image.outputImage(&picture, picture.size(), QTransform(), false, true, 1.0, true, mode);
    }

    void malformedFileDetails()
    {
        VectorImage image(nullptr);
        QVERIFY(image.read(fixture("vec_bad_refs.vec")));
        // Dropping bad references from an area leaves its other properties alone, so the colour
        // number is still the one in the file.
        QCOMPARE(image.areas.at(0).getColourNumber(), 3);

        VectorImage huge(nullptr);
        QVERIFY(huge.read(fixture("vec_huge.vec")));
        // Strokes with huge numbers are dropped (non-finite ones read as 0):
        // the last stroke moved from number 5 to 1, its area with it; the
        // area that ran through a dropped stroke went with that stroke.
        QCOMPARE(huge.curves.at(1).getColourNumber(), 4);
        QCOMPARE(huge.areas.at(0).vertex, refs({{1, -1}, {1, 0}, {1, 1}}));
        QCOMPARE(huge.areas.at(0).getColourNumber(), 2);

        VectorImage numbers(nullptr);
        QVERIFY(numbers.read(fixture("vec_nonnumeric.vec")));
        QCOMPARE(numbers.curves.at(0).getVertex(0), QPointF(5, 0));
        QVERIFY(numbers.curves.at(0).isInvisible()); // width reads as 0
        // Repeated references are not merged. Both entries name vertex 0 of stroke 0 and both stay
        // in the list.
        QCOMPARE(numbers.areas.at(0).vertex, refs({{0, 0}, {0, 0}}));
    }

    // The XML parser recurses per level: a file nested 200,000 levels deep
    // would overflow the stack, so it is refused before parsing.
    void deepNestingRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("deep.vec");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The tags are balanced and the document type and root are correct, so the depth is the
        // only reason left for read() to refuse the file.
        file.write("<!DOCTYPE TarvikVectorImage>\n<image type=\"vector\">" + QByteArray("<curve>").repeated(200000)
                   + QByteArray("</curve>").repeated(200000) + "</image>");
        // Closing flushes the buffered text; without it read() could see a shorter file and fail
        // for another reason.
        file.close();
        VectorImage image(nullptr);
        QVERIFY(!image.read(path));
        QVERIFY(image.curves.isEmpty());
    }

    void entityExpansionDoesNotHang()
    {
        QElapsedTimer timer;
        timer.start();
        VectorImage image(nullptr);
        // The result is ignored on purpose: the file may be accepted or refused. What counts is
        // that the call ends within ten seconds and that any areas left have valid references.
        image.read(fixture("vec_entities.vec"));
        QVERIFY(timer.elapsed() < 10000);
        VERIFY_AREA_REFS(image);
    }

    // Dropping strokes without segments renumbers the references to the
    // later strokes, so that areas keep their outline.
    void cleanRenumbersAreas()
    {
        QTest::ignoreMessage(QtDebugMsg, "CLEAN 1");
        VectorImage image(nullptr);
        QVERIFY(image.read(fixture("vec_empty_curve.vec")));
        QCOMPARE(image.areas.at(0).vertex, refs({{0, -1}, {0, 0}, {1, 0}}));
        QCOMPARE(image.getVertex(image.areas.at(0).vertex.at(2)), QPointF(10, 10));

        // The same through clean() on a frame built in memory.
        VectorImage frame(nullptr);
        frame.curves.append(straightCurve({QPointF(0, 0), QPointF(5, 0)}));
        BezierCurve bare = straightCurve({QPointF(1, 1), QPointF(2, 2)});
        // A two-point stroke has its origin and one vertex. Removing that vertex leaves the origin
        // alone, so the size is 0 and the stroke has no segment to draw.
        bare.removeVertex(0);
        QCOMPARE(bare.getVertexSize(), 0);
        frame.curves.append(bare);
        frame.curves.append(bare);
        frame.curves.append(straightCurve({QPointF(5, 0), QPointF(5, 5)}));
        // Strokes 1 and 2 are both dropped, so stroke 3 becomes stroke 1 and the reference (3,0)
        // must become (1,0). References to stroke 0 lie before the gap and do not change.
        frame.addArea(BezierArea(refs({{0, -1}, {0, 0}, {3, 0}}), 1));
        // This area uses the origin of stroke 2. As that stroke is dropped, the whole area goes
        // with it instead of being kept with fewer points.
        frame.addArea(BezierArea(refs({{0, -1}, {2, -1}, {3, 0}}), 1));
        // Registered twice because two strokes are dropped and each registration covers a single
        // message.
        QTest::ignoreMessage(QtDebugMsg, "CLEAN 1");
        QTest::ignoreMessage(QtDebugMsg, "CLEAN 1");
        frame.clean();
        QCOMPARE(frame.curves.size(), 2);
        QCOMPARE(frame.areas.size(), 1);
        QCOMPARE(frame.areas.at(0).vertex, refs({{0, -1}, {0, 0}, {1, 0}}));
        VERIFY_AREA_REFS(frame);
    }

    void coloursAndPalette()
    {
        // Declared before the image that points to it, so it is destroyed after the image.
        Object document;
        document.palette.append(ColourRef(QColor(1, 2, 3), "a"));
        VectorImage image(&document);
        for (int colour : {2, 3, 5})
            image.curves.append(straightCurve({QPointF(0, 0), QPointF(1, 1)}, colour));
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {1, 0}}), 6));
        image.setModified(false);

        QCOMPARE(image.getColour(0), QColor(1, 2, 3));
        // A number beyond the palette gives white, and so does an image without an owning object,
        // so callers get a usable colour in both cases.
        QCOMPARE(image.getColour(9), QColor(255, 255, 255));
        QCOMPARE(VectorImage(nullptr).getColour(0), QColor(255, 255, 255));

        QVERIFY(image.usesColour(3));
        QVERIFY(image.usesColour(6));
        QVERIFY(!image.usesColour(4));
        // Numbers above the removed one move down by one, so 5 becomes 4 and the area's 6 becomes
        // 5. The stroke that used 3 itself keeps 3, and 2 is unaffected. The call does not mark
        // the image as modified.
        image.removeColour(3);
        QCOMPARE(image.curves.at(0).getColourNumber(), 2);
        QCOMPARE(image.curves.at(1).getColourNumber(), 3);
        QCOMPARE(image.curves.at(2).getColourNumber(), 4);
        QCOMPARE(image.areas.at(0).getColourNumber(), 5);
        QVERIFY(!image.isModified());
    }

    void colourNumberUnderPoint()
    {
        VectorImage image = sampleFrame();
        // Inside the square the area's colour 4 is returned, not the colours 2 or 3 of the strokes
        // around it. Where there is no area the answer is -1, as 0 is a valid colour number.
        QCOMPARE(image.getColourNumber(QPointF(5, 5)), 4);
        QCOMPARE(image.getColourNumber(QPointF(50, 50)), -1);
    }

    void sizesAndVertices()
    {
        VectorImage image(nullptr);
        image.curves.append(straightCurve({QPointF(0, 0), QPointF(1, 0), QPointF(2, 0)}));
        // References are listed stroke by stroke, each beginning with its origin at -1. The size
        // leaves the origin out, so three points count as 2, while -1 marks a stroke number that
        // does not exist.
        QCOMPARE(image.getAllVertices(), refs({{0, -1}, {0, 0}, {0, 1}}));
        QCOMPARE(image.getCurveSize(0), 2);
        QCOMPARE(image.getCurveSize(-1), -1);
        QCOMPARE(image.getCurveSize(1), -1);
        image.curves.append(straightCurve({QPointF(0, 0), QPointF(1, 0)}));
        QCOMPARE(image.getAllVertices(), refs({{0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}}));
    }

    void constructionAndCopies()
    {
        VectorImage image(nullptr);
        QVERIFY(image.isModified());
        QCOMPARE(image.getSelectionRect(), QRectF(0, 0, 0, 0));
        QVERIFY(image.selectionTransformation.isIdentity());

        VectorImage source = sampleFrame();
        VectorImage copy = source;
        // Changes a point, an area's reference list and finally the whole copy. The source must
        // keep its values at each of these levels, so a copy may not share editable data with it.
        copy.curves[0].setVertex(0, QPointF(99, 99));
        copy.areas[0].vertex.removeLast();
        copy.clear();
        QCOMPARE(source.curves.size(), 2);
        QCOMPARE(source.curves.at(0).getVertex(0), QPointF(10, 0));
        QCOMPARE(source.areas.at(0).vertex.size(), 5);
        QVERIFY(copy.curves.isEmpty() && copy.areas.isEmpty() && copy.isModified());
    }

    // The sample frame has strokes 0 and 1 with vertices -1 to 1, so each row steps just one past
    // a valid limit.
    void fallbackPoint_data()
    {
        QTest::addColumn<int>("curve");
        QTest::addColumn<int>("vertex");
        QTest::newRow("curve -1") << -1 << 0;
        QTest::newRow("curve past end") << 2 << 0;
        QTest::newRow("vertex past end") << 0 << 2;
        QTest::newRow("vertex -2") << 0 << -2;
    }

    void fallbackPoint()
    {
        QFETCH(int, curve);
        QFETCH(int, vertex);
        const VectorImage image = sampleFrame();
        // Invalid references give this fixed point and no error. Callers cannot tell it from a
        // real point at the same place, so they have to check a reference themselves when the
        // difference matters.
        const QPointF fallback(11.11, 11.11);
        QCOMPARE(image.getVertex(curve, vertex), fallback);
        QCOMPARE(image.getVertex(VertexRef(curve, vertex)), fallback);
        QCOMPARE(image.getC1(curve, vertex), fallback);
        QCOMPARE(image.getC2(VertexRef(curve, vertex)), fallback);
    }

    void displayedPoints()
    {
        VectorImage image = sampleFrame();
        QCOMPARE(image.getVertex(0, -1), QPointF(0, 0));
        // The origin is a valid point but has no segment leading to it, and so no control points.
        // That is why getVertex succeeds here and getC1 returns the fallback.
        QCOMPARE(image.getC1(0, -1), QPointF(11.11, 11.11));
        // Straight strokes have their control points at thirds of the segment: from (0,0) to
        // (10,0) the first lies at 10/3 and the second at 20/3.
        QCOMPARE(image.getC1(0, 0), QPointF(10.0 / 3, 0));

        image.setSelected(0, 0, true);
        // The getters of the image return points as displayed, with the selection transformation
        // applied to selected vertices. A control point follows the vertex it is attached to, so
        // of the segment from (0,0) to (10,0) only the second one moves. The stored stroke is
        // unchanged.
        image.setSelectionTransformation(QTransform::fromTranslate(10, 0));
        QCOMPARE(image.getVertex(0, 0), QPointF(20, 0));
        QCOMPARE(image.getC2(0, 0), QPointF(20.0 / 3 + 10, 0)); // attached to vertex 0
        QCOMPARE(image.getC1(0, 1), QPointF(20, 10.0 / 3));                    // starts at vertex 0
        QCOMPARE(image.getC1(0, 0), QPointF(10.0 / 3, 0));                     // starts at the origin
        QCOMPARE(image.getVertex(0, 1), QPointF(10, 10));
        QCOMPARE(image.curves.at(0).getVertex(0), QPointF(10, 0));
        // Measured between displayed positions, (0,0) and (20,0), so the result is 20 and not the
        // stored 10.
        QCOMPARE(image.getDistance(VertexRef(0, -1), VertexRef(0, 0)), 20.0);
    }

    void verticesCloseTo()
    {
        VectorImage image = sampleFrame();
        // (10,0) is 2 away; exactly 2 is not close.
        QCOMPARE(image.getVerticesCloseTo(QPointF(10, 2), 2.0), QList<VertexRef>());
        QCOMPARE(image.getVerticesCloseTo(QPointF(10, 2), 2.001), refs({{0, 0}}));
        // The sign of the distance makes no difference to the result.
        QCOMPARE(image.getVerticesCloseTo(QPointF(10, 2), -2.001), refs({{0, 0}}));
        // Both strokes meet at (10,10) and (0,0).
        QCOMPARE(image.getVerticesCloseTo(QPointF(10, 9.5), 1.0), refs({{0, 1}, {1, -1}}));
        // Searching around a reference uses that vertex's position and includes the vertex itself,
        // along with the end of stroke 1 that lies at the same place.
        QCOMPARE(image.getVerticesCloseTo(VertexRef(0, -1), 0.5), refs({{0, -1}, {1, 1}}));

        image.setSelected(1, true);
        image.setSelectionTransformation(QTransform::fromTranslate(100, 0));
        // Stroke 1 is displayed 100 to the right, so its origin is found at (110,10). Vertex 1 of
        // stroke 0 is not selected and stays at (10,10).
        QCOMPARE(image.getVerticesCloseTo(QPointF(110, 10), 0.5), refs({{1, -1}}));

        // With a candidate list just its entries are searched, in their order and with repeats
        // kept. The list itself is left alone, unlike in getAndRemoveVerticesCloseTo.
        QList<VertexRef> candidates = refs({{0, 1}, {0, 0}, {0, 1}});
        QCOMPARE(image.getVerticesCloseTo(QPointF(10, 10), 1.0, &candidates), refs({{0, 1}, {0, 1}}));
        QCOMPARE(candidates.size(), 3);
    }

    void andRemoveVerticesCloseTo()
    {
        const VectorImage image = sampleFrame();
        // All three entries match and lie next to each other. A loop that stepped forward after
        // removing an entry would skip the next one and leave something behind.
        QList<VertexRef> candidates = refs({{0, -1}, {1, 1}, {0, -1}});
        QCOMPARE(image.getAndRemoveVerticesCloseTo(QPointF(0, 0), 1.0, &candidates),
                 refs({{0, -1}, {1, 1}, {0, -1}}));
        QVERIFY(candidates.isEmpty());

        candidates = refs({{0, -1}, {0, 0}, {1, 1}});
        QCOMPARE(image.getAndRemoveVerticesCloseTo(QPointF(0, 0), 1.0, &candidates),
                 refs({{0, -1}, {1, 1}}));
        // Matches are moved from the candidates to the result in their order; entries that are too
        // far away remain for later searches.
        QCOMPARE(candidates, refs({{0, 0}}));
    }

    void curvesCloseTo()
    {
        VectorImage image = sampleFrame();
        QCOMPARE(image.getCurvesCloseTo(QPointF(5, 0.5), 1.0), QList<int>({0}));
        QCOMPARE(image.getCurvesCloseTo(QPointF(5, 3), 1.0), QList<int>());
        // Both strokes pass through (0,0), so both are found. Stroke numbers come back in
        // ascending order.
        QCOMPARE(image.getCurvesCloseTo(QPointF(0.2, 0.2), 1.0), QList<int>({0, 1}));

        image.setSelected(0, true);
        image.setSelectionTransformation(QTransform::fromTranslate(0, 50));
        // A selected stroke is looked for where it is displayed, 50 lower, and no longer at its
        // stored position.
        QCOMPARE(image.getCurvesCloseTo(QPointF(5, 0.5), 1.0), QList<int>());
        QCOMPARE(image.getCurvesCloseTo(QPointF(5, 50.5), 1.0), QList<int>({0}));
    }

    // The box rejection before the outline test must never change an answer.
    void curvesCloseToMatchesExactTest()
    {
        // The fixed seed makes strokes and probes the same on each run, so a failure can be
        // repeated.
        QRandomGenerator random(7);
        VectorImage image(nullptr);
        for (int c = 0; c < 60; ++c) {
            BezierCurve curve(randomWalk(random, 200, 5, 20));
            curve.setWidth(1);
            image.curves.append(curve);
        }
        for (int probe = 0; probe < 300; ++probe) {
            // Coordinates run from -10 to just under 210 and distances from 1 to just under 13, so
            // probes vary in both position and reach.
            const QPointF point(random.bounded(220.0) - 10, random.bounded(220.0) - 10);
            const double d = 1 + random.bounded(12.0);
            QList<int> expected;
            // Asks each stroke directly, without any box test, and collects numbers in ascending
            // order. Nothing is selected, so stored and displayed positions agree and the two
            // lists can be compared as they are.
            for (int c = 0; c < image.curves.size(); ++c)
                if (image.curves.at(c).intersects(point, d))
                    expected << c;
            QCOMPARE(image.getCurvesCloseTo(point, d), expected);
        }
    }

    void areaOutline()
    {
        VectorImage image(nullptr);
        image.curves.append(straightCurve({QPointF(0, 0), QPointF(10, 0), QPointF(20, 0)}));
        image.curves.append(
            straightCurve({QPointF(20, 30), QPointF(20, 20), QPointF(10, 20), QPointF(0, 20)}));
        // Neighbouring vertices of one stroke are joined by that stroke's own curve, in either
        // direction. The step from (0,1) to (1,2) changes strokes, so it becomes a straight line
        // from (20,0) to (0,20).
        BezierArea area(refs({{0, -1}, {0, 0}, {0, 1}, {1, 2}, {1, 1}}), 0);
        image.updateArea(area);
        const QPainterPath& path = area.path;
        QCOMPARE(path.fillRule(), Qt::WindingFill);
        // move, 2 cubics (3 elements each), line, cubic, closing line
        QCOMPARE(path.elementCount(), 1 + 3 + 3 + 1 + 3 + 1);
        auto at = [&](int i) { return QPointF(path.elementAt(i).x, path.elementAt(i).y); };
        QCOMPARE(path.elementAt(0).type, QPainterPath::MoveToElement);
        QCOMPARE(at(1), image.curves.at(0).getC1(0));
        QCOMPARE(at(3), QPointF(10, 0));
        QCOMPARE(at(4), image.curves.at(0).getC1(1));
        QCOMPARE(at(6), QPointF(20, 0));
        QCOMPARE(path.elementAt(7).type, QPainterPath::LineToElement);
        QCOMPARE(at(7), QPointF(0, 20));
        // Backward along stroke 1: segment 2 run in reverse.
        QCOMPARE(at(8), image.curves.at(1).getC2(2));
        QCOMPARE(at(9), image.curves.at(1).getC1(2));
        QCOMPARE(at(10), QPointF(10, 20));
        QCOMPARE(at(11), QPointF(0, 0));

        // References that name no point contribute the fallback point.
        BezierArea stale(refs({{0, -1}, {5, 0}}), 0);
        image.updateArea(stale);
        QCOMPARE(QPointF(stale.path.elementAt(1).x, stale.path.elementAt(1).y),
                 QPointF(11.11, 11.11));
    }

    void areaLookups()
    {
        VectorImage image(nullptr);
        image.curves.append(
            straightCurve({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(0, 10)}));
        image.curves.append(
            straightCurve({QPointF(5, 5), QPointF(15, 5), QPointF(15, 15), QPointF(5, 15)}));
        // The two squares overlap between 5 and 10 on both axes, so (7,7) lies in both. The first
        // lookup returns the lowest matching number and the last lookup the highest.
        image.addArea(BezierArea(refs({{0, -1}, {0, 0}, {0, 1}, {0, 2}}), 1));
        image.addArea(BezierArea(refs({{1, -1}, {1, 0}, {1, 1}, {1, 2}}), 2));
        const QPointF both(7, 7);
        QCOMPARE(image.getFirstAreaNumber(both), 0);
        QCOMPARE(image.getLastAreaNumber(both), 1);
        // The second argument is the highest area number to consider. With 0, area 1 is passed
        // over although it also contains the point.
        QCOMPARE(image.getLastAreaNumber(both, 0), 0);
        QCOMPARE(image.getLastAreaNumber(QPointF(2, 2)), 0);
        QCOMPARE(image.getLastAreaNumber(QPointF(20, 20)), -1);

        image.setModified(false);
        image.removeArea(QPointF(20, 20));
        QCOMPARE(image.areas.size(), 2);
        // The image is marked as modified even though no area lay under the point and none was
        // removed.
        QVERIFY(image.isModified());
        // One call removes a single area, the one with the highest number under the point. The
        // area with colour 1 remains.
        image.removeArea(both);
        QCOMPARE(image.areas.size(), 1);
        QCOMPARE(image.areas.at(0).getColourNumber(), 1);
    }
};

// Supplies main() with an application object and runs the class. The generated moc file has to be
// included after the class, because a class with Q_OBJECT in a source file has no header for moc
// to process.
QTEST_MAIN(TestVectorImage)
#include "tst_vectorimage.moc"
