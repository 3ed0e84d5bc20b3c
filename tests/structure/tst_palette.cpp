/*
 * Checks how an Object edits, saves and loads its colour palette, and how the strokes and areas
 * that refer to palette entries by number are kept in step. The checks build fresh Object
 * instances in memory and, where files matter, write into a QTemporaryDir that is deleted when the
 * test function ends. Slots whose name ends in _data fill a table, and Qt Test runs the slot of
 * the same base name once for each row, which QFETCH reads. The modified flag is checked along
 * with the palette, because user edits and imports set it while loading the defaults or the data
 * folder leaves it alone.
 */
#include <QtTest>

#include <QTemporaryDir>

#include "bezierarea.h"
#include "layer.h"
#include "beziercurve.h"
#include "layervector.h"
#include "object.h"
#include "vectorimage.h"

namespace {

BezierCurve strokeOfColour(int colourNumber)
{
    BezierCurve curve(QList<QPointF>{QPointF(0, 0), QPointF(10, 5), QPointF(20, 0)});
    curve.setColourNumber(colourNumber);
    return curve;
}

// Must return void, because QVERIFY leaves the enclosing function with a plain return. A failed
// open therefore ends this helper only, and the calling test carries on. The file is closed when
// the QFile goes out of scope, so the content is on disk before the caller reads it.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Lists the numbers of the curves first and then those of the areas, each in stored order.
// Expected lists have to follow that order: a frame with an area numbered 8 and a curve numbered 4
// gives {4, 8}.
QList<int> colourNumbers(const VectorImage* image)
{
    QList<int> numbers;
    for (const BezierCurve& curve : image->curves)
        numbers.append(curve.getColourNumber());
    for (const BezierArea& area : image->areas)
        numbers.append(area.getColourNumber());
    return numbers;
}

}

// A failed QVERIFY or QCOMPARE returns from the slot at once, so later lines can rely on what
// earlier ones checked, such as an index being within the palette.
class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    void defaultPalette_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("first") << 0 << "Black" << QColor(0, 0, 0);
        QTest::newRow("orange") << 3 << "Orange" << QColor(255, 128, 0);
        QTest::newRow("dark orange") << 4 << "Dark Orange" << QColor(128, 64, 0);
        QTest::newRow("white") << 13 << "White" << QColor(255, 255, 255);
        QTest::newRow("very light grey") << 14 << "Very Light Grey" << QColor(220, 220, 229);
        QTest::newRow("grey") << 16 << "Grey" << QColor(160, 160, 164);
        QTest::newRow("light skin shade") << 19 << "Light Skin - shade" << QColor(221, 196, 161);
        QTest::newRow("last") << 23 << "Dark Skin - shade" << QColor(227, 177, 105);
    }

    void defaultPalette()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        Object o;
        // This entry must be gone after loading the defaults. If loading appended instead of
        // replacing, the count would be 25 and every index would be off by one.
        o.palette.append(ColourRef(Qt::magenta, "stale"));
        o.loadDefaultPalette();
        QCOMPARE(o.getColourCount(), 24);
        QCOMPARE(o.getColour(index).name, name);
        QCOMPARE(o.getColour(index).colour, colour);
        // Goes through the whole palette and not just the row's index, so each row checks that no
        // default entry is translucent.
        for (const ColourRef& entry : qAsConst(o.palette))
            QCOMPARE(entry.colour.alpha(), 255);
        QVERIFY(!o.modified);
    }

    void addColour()
    {
        Object o;
        o.loadDefaultPalette();
        o.addColour(QColor(1, 2, 3, 40));
        QCOMPARE(o.getColourCount(), 25);
        // A colour added without a name is named after the index it receives: with 24 entries
        // present, the new one is at 24 and is called "Colour 24".
        QCOMPARE(o.getColour(24).name, QString("Colour 24"));
        QCOMPARE(o.getColour(24).colour, QColor(1, 2, 3, 40));
        // An entry passed as a ColourRef keeps its own name, so no numbered name is made for it.
        o.addColour(ColourRef(QColor(9, 9, 9), "ink"));
        QCOMPARE(o.getColour(25), ColourRef(QColor(9, 9, 9), "ink"));
        QVERIFY(o.modified);
    }

    // Every edit of the palette marks the document modified; a refused edit
    // neither changes the palette nor marks it.
    void edits_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("changes");
        // The table stores these as plain int, and edits() switches on the literals 0 and 1 with
        // removal as the default case. Reordering the names here without changing that switch
        // would run the wrong edit.
        enum { Recolour, Rename, Remove };
        QTest::newRow("recolour") << int(Recolour) << 5 << true;
        QTest::newRow("rename") << int(Rename) << 0 << true;
        QTest::newRow("remove unused") << int(Remove) << 23 << true;
        QTest::newRow("recolour -1") << int(Recolour) << -1 << false;
        // The default palette has indexes 0 to 23, so 24 is the first index past the end and -1
        // the last one before the start.
        QTest::newRow("rename past end") << int(Rename) << 24 << false;
        QTest::newRow("remove -1") << int(Remove) << -1 << false;
        QTest::newRow("remove past end") << int(Remove) << 24 << false;
    }

    void edits()
    {
        QFETCH(int, edit);
        QFETCH(int, index);
        QFETCH(bool, changes);
        Object o;
        o.loadDefaultPalette();
        // QList shares its data until one side is written to, so this copy keeps the old entries
        // while the edits below change o.palette.
        const QList<ColourRef> before = o.palette;
        switch (edit) {
        case 0:
            o.setColour(index, QColor(7, 8, 9));
            // Recolouring replaces the colour and keeps the name; renaming below does the reverse.
            // The old entry is looked up only in rows that change something, since before.at()
            // requires a valid index.
            if (changes)
                QCOMPARE(o.getColour(index), ColourRef(QColor(7, 8, 9), before.at(index).name));
            break;
        case 1:
            o.renameColour(index, "Ink");
            if (changes)
                QCOMPARE(o.getColour(index), ColourRef(before.at(index).colour, "Ink"));
            break;
        default:
            // Removal reports its outcome through the return value. For the other two edits a
            // refusal shows only in the unchanged palette and flag compared after the switch.
            QCOMPARE(o.removeColour(index), changes);
            if (changes)
                QCOMPARE(o.getColourCount(), 23);
            break;
        }
        QCOMPARE(o.modified, changes);
        if (!changes)
            QCOMPARE(o.palette, before);
    }

    // Strokes and areas in two vector layers: an entry in use stays, removing
    // an unused one lowers the numbers above it in every vector frame so that
    // each keeps its colour.
    void removeRenumbers()
    {
        Object o;
        o.defaultInitialisation();
        o.addNewVectorLayer();
        // The static_cast is unchecked, so indexes 1 and 3 must be vector layers after the two
        // calls above. A change to the default layers means adjusting these indexes.
        auto* first = static_cast<LayerVector*>(o.getLayer(1));
        auto* second = static_cast<LayerVector*>(o.getLayer(3));
        // Frame 5 needs its image before the lines below ask for it and append to it.
        second->addImageAtFrame(5);
        first->getVectorImageAtFrame(1)->curves.append(strokeOfColour(3));
        first->getVectorImageAtFrame(1)->curves.append(strokeOfColour(7));
        second->getVectorImageAtFrame(5)->areas.append(BezierArea({VertexRef(0, 0)}, 9));
        // Number 4 lies directly below entry 5, which is removed later, so it shows that numbers
        // under the removed one stay as they are.
        second->getVectorImageAtFrame(5)->curves.append(strokeOfColour(5 - 1));
        // The colours are taken before any removal, so that they can be looked up again under
        // their lowered numbers.
        const QColor seven = o.getColour(7).colour;
        const QColor nine = o.getColour(9).colour;
        // Clears whatever the setup did to the flag, so that the checks below see only the effect
        // of removeColour.
        o.modified = false;

        // Entry 3 is used by a curve in one layer and entry 9 by an area in the other, so the
        // search for uses has to cover both kinds of shape and both layers.
        QVERIFY(!o.removeColour(3));
        QVERIFY(!o.removeColour(9));
        QVERIFY(!o.removeColour(-1));
        QCOMPARE(o.getColourCount(), 24);
        QCOMPARE(colourNumbers(first->getVectorImageAtFrame(1)), QList<int>({3, 7}));
        QVERIFY(!o.modified);

        // Nothing uses entry 5, so it goes. Numbers above it drop by one, 7 to 6 and 9 to 8, while
        // 3 and 4 stay.
        QVERIFY(o.removeColour(5));
        QCOMPARE(o.getColourCount(), 23);
        QCOMPARE(colourNumbers(first->getVectorImageAtFrame(1)), QList<int>({3, 6}));
        QCOMPARE(colourNumbers(second->getVectorImageAtFrame(5)), QList<int>({4, 8}));
        QCOMPARE(o.getColour(6).colour, seven);
        QCOMPARE(o.getColour(8).colour, nine);
        QCOMPARE(o.getColour(3).name, QString("Orange"));
        QVERIFY(o.modified);
    }

    // The file round trip keeps names (any script), colours and alpha; alpha is
    // written only for translucent entries.
    void fileRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("colours.xml");
        Object o;
        o.loadDefaultPalette();
        // The name mixes Cyrillic, a symbol and the markup characters & and <, which must be
        // escaped for the file to remain well-formed. Alpha 128 makes this the one translucent
        // entry.
        o.addColour(ColourRef(QColor(10, 20, 30, 128), QString::fromUtf8("Тень ✓ & <shade>")));
        QVERIFY(o.exportPalette(path));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith("<!DOCTYPE TarvikPalette>"));
        QVERIFY(!text.contains("<?xml"));
        // The 24 defaults plus the added entry make 25 elements, and only the translucent one
        // carries an alpha attribute.
        QCOMPARE(text.count("<Colour "), 25);
        QCOMPARE(text.count("alpha="), 1);
        QVERIFY(text.contains("\n  <Colour "));

        Object read;
        QVERIFY(read.importPalette(path));
        QCOMPARE(read.palette, o.palette);
        // Importing counts as an edit of the document, unlike loadPalette, which leaves the flag
        // unset.
        QVERIFY(read.modified);
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not XML") << QByteArray("Black 0 0 0\nRed 255 0 0\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("broken XML") << QByteArray("<palette><Colour name=\"a\" red=\"1\"></palette>");
        // This row has the expected document type but the wrong root element; the next has the
        // right root but another document type. Either mismatch is enough for a refusal.
        QTest::newRow("other root") << QByteArray("<!DOCTYPE TarvikPalette>\n<image><Colour name=\"a\"/></image>");
        QTest::newRow("other type")
            << QByteArray("<!DOCTYPE TarvikVectorImage>\n<palette><Colour name=\"a\"/></palette>");
        // The XML parser would overflow the stack on this.
        QTest::newRow("nested 200000 deep")
            << "<!DOCTYPE TarvikPalette>\n<palette>" + QByteArray("<Colour>").repeated(200000)
                   + QByteArray("</Colour>").repeated(200000) + "</palette>";
    }

    void refusesBadFiles()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.xml");
        writeFile(path, content);
        Object o;
        // Starting from a filled palette shows that a refused import leaves the existing entries
        // in place rather than clearing them first.
        o.loadDefaultPalette();
        QVERIFY(!o.importPalette(path));
        QCOMPARE(o.getColourCount(), 24);
        QCOMPARE(o.getColour(0).name, QString("Black"));
        QVERIFY(!o.modified);
    }

    void refusesUnreadablePaths()
    {
        QTemporaryDir dir;
        Object o;
        o.loadDefaultPalette();
        QVERIFY(!o.importPalette(dir.filePath("missing.xml")));
        // The path exists but is a folder, so it cannot be read as a palette, nor written as one
        // further down.
        QVERIFY(!o.importPalette(dir.path()));
        QCOMPARE(o.getColourCount(), 24);
        // The export does not create missing parent folders; it returns false.
        QVERIFY(!o.exportPalette(dir.filePath("no/such/folder/palette.xml")));
        QVERIFY(!o.exportPalette(dir.path()));
    }

    // Only Colour elements are entries; missing components read as 0, a
    // missing alpha as opaque, values outside 0..255 are clamped.
    void readsOnlyColourElements()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("hand.xml");
        // There is no document type here and the file is still accepted, so only a differing type
        // is refused. Attribute order does not matter. In the second entry red 300 becomes 255,
        // while the unreadable green "x" and the absent blue both become 0.
        writeFile(path, "<palette>\n text\n <!-- note -->\n"
                        "  <Colour blue=\"3\" name=\"first\" green=\"2\" red=\"1\"/>\n"
                        "  <Swatch name=\"ignored\" red=\"9\"/>\n"
                        "  <Colour name=\"no blue\" red=\"300\" green=\"x\"/>\n"
                        "  <Colour name=\"glass\" red=\"5\" green=\"6\" blue=\"7\" alpha=\"64\"/>\n"
                        "</palette>\n");
        Object o;
        QVERIFY(o.importPalette(path));
        QCOMPARE(o.palette, QList<ColourRef>({ColourRef(QColor(1, 2, 3), "first"),
                                              ColourRef(QColor(255, 0, 0), "no blue"),
                                              ColourRef(QColor(5, 6, 7, 64), "glass")}));
    }

    void dataFolderPalette()
    {
        QTemporaryDir dir;
        Object saved;
        saved.loadDefaultPalette();
        // The rename makes the saved palette differ from the defaults, so the comparison below
        // could not pass with a default palette.
        saved.renameColour(1, "Crimson");
        // savePalette and loadPalette take the folder and use palette.xml inside it, whereas
        // exportPalette and importPalette take the path of the file itself.
        QVERIFY(saved.savePalette(dir.path()));
        QVERIFY(QFileInfo::exists(dir.filePath("palette.xml")));

        Object opened;
        QVERIFY(opened.loadPalette(dir.path()));
        QCOMPARE(opened.palette, saved.palette);
        QVERIFY(!opened.modified);

        Object withoutFile;
        withoutFile.loadDefaultPalette();
        QVERIFY(!withoutFile.loadPalette(dir.filePath("elsewhere")));
        QCOMPARE(withoutFile.getColourCount(), 24);
        QVERIFY(!withoutFile.modified);
    }

    // palette.xml in the data folder follows the folder's rule: a link there is
    // never read and a save replaces it instead of writing where it leads.
    void dataFolderLinks_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a palette") << false;
        QTest::newRow("dangling link") << true;
    }

    void dataFolderLinks()
    {
        QFETCH(bool, dangling);
        QTemporaryDir dir;
        const QString data = dir.filePath("scene.tvk.data");
        QVERIFY(QDir().mkpath(data));
        const QString outside = dir.filePath("elsewhere.xml");
        Object stranger;
        stranger.addColour(ColourRef(Qt::red, "from outside"));
        // In the dangling row nothing is written, so the link created below points at a path that
        // does not exist.
        if (!dangling)
            QVERIFY(stranger.exportPalette(outside));
        QVERIFY(QFile::link(outside, data + "/palette.xml"));
        QFile before(outside);
        // When the target is missing the open fails and the content stays empty; it is compared
        // later only in the row where the target exists.
        const QByteArray outsideContent = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
        before.close();

        Object opened;
        QVERIFY(!opened.loadPalette(data)); // the opener then takes the default palette
        // No defaults were loaded into this Object, so a count of 0 shows that nothing came in
        // through the link.
        QCOMPARE(opened.getColourCount(), 0);

        Object saved;
        saved.loadDefaultPalette();
        QVERIFY(saved.savePalette(data));
        QVERIFY(!QFileInfo(data + "/palette.xml").isSymLink());
        // Saving must neither create the missing target of a dangling link nor remove an existing
        // one.
        QCOMPARE(QFileInfo::exists(outside), !dangling);
        QFile after(outside);
        if (!dangling) {
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), outsideContent);
        }
        // The save left a regular file in place of the link, so the same Object that was refused
        // before can now load it.
        QVERIFY(opened.loadPalette(data));
        QCOMPARE(opened.palette, saved.palette);

        // A palette exported to a link the user chose goes where it leads.
        const QString chosen = dir.filePath("chosen.xml");
        // In the dangling row the target is still missing at this point, so the export has to
        // create it through the link.
        QVERIFY(QFile::link(outside, chosen));
        QVERIFY(saved.exportPalette(chosen));
        QVERIFY(QFileInfo(chosen).isSymLink());
        Object check;
        QVERIFY(check.importPalette(outside));
        QCOMPARE(check.palette, saved.palette);
    }

    // A name read from a character reference XML cannot hold (an unpaired
    // surrogate, a control character) loses that character, so export then
    // import gives back the same palette instead of a "?".
    void namesKeepOnlyXmlCharacters_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("read");
        QTest::newRow("unpaired surrogate") << QByteArray("Sky&#xD800;blue") << QString("Skyblue");
        QTest::newRow("low surrogate alone") << QByteArray("&#xDC00;end") << QString("end");
        QTest::newRow("control character") << QByteArray("bell&#x7;") << QString("bell");
        QTest::newRow("not a character") << QByteArray("a&#xFFFF;b") << QString("ab");
        // The character lies outside the 16-bit range, so QString holds it as two surrogates.
        // Dropping every surrogate, instead of only unpaired ones, would lose it.
        QTest::newRow("pair kept") << QByteArray("\xF0\x9F\x8E\xA8 paint") << QString::fromUtf8("\xF0\x9F\x8E\xA8 paint");
        // Both are written as character references because XML attribute normalisation turns a raw
        // tab or line feed into a space.
        QTest::newRow("tab and line feed kept") << QByteArray("a&#x9;b&#xA;c") << QString("a\tb\nc");
    }

    void namesKeepOnlyXmlCharacters()
    {
        QFETCH(QByteArray, written);
        QFETCH(QString, read);
        QTemporaryDir dir;
        writeFile(dir.filePath("in.xml"), "<!DOCTYPE TarvikPalette>\n<palette><Colour name=\"" + written
                                              + "\" red=\"1\" green=\"2\" blue=\"3\"/></palette>\n");
        Object o;
        QVERIFY(o.importPalette(dir.filePath("in.xml")));
        QCOMPARE(o.getColourCount(), 1);
        // Checking the name before the export fixes that the character is already dropped on
        // import. The second import then has to match exactly, which also covers the kept tab and
        // line feed.
        QCOMPARE(o.getColour(0).name, read);
        QVERIFY(o.exportPalette(dir.filePath("out.xml")));
        Object again;
        QVERIFY(again.importPalette(dir.filePath("out.xml")));
        QCOMPARE(again.palette, o.palette);

        // Layer names follow the same rule.
        QDomDocument doc;
        // The parser has to accept the reference, otherwise no name would reach loadDomElement.
        QVERIFY(doc.setContent("<layer type=\"2\" id=\"1\" name=\"" + written + "\"/>"));
        Object layers;
        layers.addNewVectorLayer();
        // The Object had no layers before, so the new vector layer is at index 0. Loading the
        // element replaces its name with the filtered one.
        layers.getLayer(0)->loadDomElement(doc.documentElement(), QString());
        QCOMPARE(layers.getLayer(0)->name, read);
    }
};

// QTEST_MAIN supplies main() and runs the slots. As the Q_OBJECT class is defined in a .cpp file,
// the moc output is included after it, where the full class is visible.
QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
