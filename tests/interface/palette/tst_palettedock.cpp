#include <QColorDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "basetool.h"
#include "beziercurve.h"
#include "editor.h"
#include "guitestutil.h"
#include "layervector.h"
#include "mainwindow2.h"
#include "object.h"
#include "palette.h"
#include "scribblearea.h"
#include "tooloptiondockwidget.h"
#include "toolsetwidget.h"
#include "vectorimage.h"

// The palette dock, driven as a user would: rows clicked and double clicked,
// slider handles dragged, the Add, Remove and swatch buttons with their
// dialogs answered.
class TestPaletteDock : public QObject
{
    Q_OBJECT

    // A shown main window: its palette dock lays out its rows.
    struct Host {
        MainWindow2 window;
        Palette* dock;
        QListWidget* list;
        QList<QSlider*> sliders;
        Host() : dock(window.palette), list(window.palette->findChild<QListWidget*>())
        {
            sliders = dock->findChildren<QSlider*>();
            window.resize(1000, 800);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        Editor* editor() const { return window.editor; }
        Object* object() const { return window.editor->object; }
        QToolButton* button(const QString& toolTip) const
        {
            for (QToolButton* candidate : dock->findChildren<QToolButton*>()) {
                if (candidate->toolTip() == toolTip)
                    return candidate;
            }
            return nullptr;
        }
        // The swatch: the tool bar's own extension button has a name.
        QToolButton* swatch() const
        {
            for (QToolButton* candidate : dock->findChildren<QToolButton*>()) {
                if (candidate->toolTip().isEmpty() && candidate->objectName().isEmpty())
                    return candidate;
            }
            return nullptr;
        }
        // No row current, as a removal leaves it: a current row cleared any
        // other way comes back through the Editor.
        void removeLastEntry() const
        {
            list->setCurrentRow(list->count() - 1);
            button(QStringLiteral("Remove Color"))->click();
            QCOMPARE(dock->currentColourNumber(), -1);
        }
        void clickRow(int row, bool twice = false) const
        {
            const QPoint at = list->visualItemRect(list->item(row)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            // As the window system has it: the second press comes as a double click.
            if (twice) {
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            }
        }
        // A drag of one slider's handle to `value` and its release.
        void drag(QSlider* slider, int value, bool release = true) const
        {
            slider->setSliderDown(true);
            slider->setSliderPosition(value);
            if (release)
                slider->setSliderDown(false);
        }
        int drawingColourNumber() const
        {
            return editor()->getScribbleArea()->currentTool()->properties.colourNumber;
        }
    };

    static QColor rowColour(QListWidget* list, int row)
    {
        return list->item(row)->icon().pixmap(32, 32).toImage().pixelColor(16, 16);
    }

    static QColor swatchColour(QToolButton* swatch)
    {
        return swatch->icon().pixmap(30, 30).toImage().pixelColor(15, 15);
    }

    // Answers the next colour dialog with `colour` (invalid: cancel),
    // noting the colour it opened on.
    static void answerColourDialog(QColor colour, QColor* openedOn)
    {
        guitest::answerModal([colour, openedOn](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            QVERIFY(dialog);
            *openedOn = dialog->currentColor();
            QVERIFY(dialog->testOption(QColorDialog::ShowAlphaChannel));
            if (!colour.isValid()) {
                dialog->reject();
                return;
            }
            dialog->setCurrentColor(colour);
            dialog->accept();
        });
    }

    static void answerNameDialog(const QString& name, bool accept, QString* preset)
    {
        guitest::answerModal([name, accept, preset](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Colour name"));
            QCOMPARE(dialog->labelText(), QStringLiteral("Colour name:"));
            QCOMPARE(dialog->textEchoMode(), QLineEdit::Normal);
            *preset = dialog->textValue();
            dialog->setTextValue(name);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    }

    static BezierCurve strokeOfColour(int colourNumber)
    {
        BezierCurve curve(QList<QPointF>{QPointF(0, 0), QPointF(10, 5), QPointF(20, 0)});
        curve.setColourNumber(colourNumber);
        return curve;
    }

    static QList<int> curveColours(const VectorImage* image)
    {
        QList<int> numbers;
        for (const BezierCurve& curve : image->curves)
            numbers.append(curve.getColourNumber());
        return numbers;
    }

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }

    void init() { guitest::resetSettings(); }

    void construction()
    {
        Host host;
        QCOMPARE(host.dock->windowTitle(), QStringLiteral("Colors"));
        QCOMPARE(host.dock->widget()->width(), 150);
        QCOMPARE(host.sliders.size(), 4);
        for (QSlider* slider : host.sliders) {
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), 255);
            QCOMPARE(slider->orientation(), Qt::Horizontal);
        }
        QStringList labels;
        for (QLabel* label : host.dock->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                labels << label->text();
        }
        QCOMPARE(labels, (QStringList{"Red", "Green", "Blue", "Alpha"}));
        for (const QString& toolTip : {QStringLiteral("Add Color"), QStringLiteral("Remove Color")}) {
            QToolButton* button = host.button(toolTip);
            QVERIFY(button);
            QCOMPARE(button->size(), QSize(30, 30));
            QVERIFY(!button->icon().isNull());
        }
        QCOMPARE(host.swatch()->size(), QSize(40, 40));
        QCOMPARE(host.list->frameStyle(), int(QFrame::Panel | QFrame::Sunken));
        QCOMPARE(host.list->focusPolicy(), Qt::NoFocus);

        // One row per entry: its name, and a swatch with a faint outline.
        QCOMPARE(host.list->count(), 24);
        QCOMPARE(host.list->item(18)->text(), QStringLiteral("Light Skin"));
        const QImage icon = host.list->item(1)->icon().pixmap(32, 32).toImage();
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(icon.pixelColor(16, 16), QColor(255, 0, 0));
        // Black at half alpha over red.
        QVERIFY(qAbs(icon.pixelColor(0, 16).red() - 128) <= 1);
        QCOMPARE(icon.pixelColor(0, 16).green(), 0);
        QCOMPARE(icon.pixelColor(16, 31), QColor(255, 0, 0));
    }

    // A rebuild reports no change of the current row: the Editor's colour,
    // the tools' colour number and the row stay as they were.
    void rebuildFiresNoSelectionChange()
    {
        Host host;
        host.clickRow(5);
        QCOMPARE(host.dock->currentColourNumber(), 5);
        QCOMPARE(host.drawingColourNumber(), 5);
        QSignalSpy colours(host.editor(), &Editor::penColorValueChange);
        QSignalSpy rows(host.list, &QListWidget::currentRowChanged);
        host.dock->updateList();
        QCOMPARE(colours.size(), 0);
        QCOMPARE(rows.size(), 0);
        QCOMPARE(host.dock->currentColourNumber(), 5);
        QCOMPARE(host.drawingColourNumber(), 5);
        QCOMPARE(host.editor()->currentColour, host.object()->getColour(5).colour);

        // A shorter palette leaves no row behind it current.
        while (host.object()->getColourCount() > 3)
            QVERIFY(host.object()->removeColour(host.object()->getColourCount() - 1));
        host.dock->updateList();
        QCOMPARE(colours.size(), 0);
        QCOMPARE(host.dock->currentColourNumber(), -1);
        QCOMPARE(host.list->count(), 3);
    }

    // A new document shows its own first colour even when row 0 was current
    // and the old document's first colour differed.
    void newDocumentSelectsItsFirstColour()
    {
        Host host;
        host.object()->setColour(0, QColor(200, 10, 10));
        host.editor()->selectVectorColourNumber(0);
        QCOMPARE(host.editor()->currentColour, QColor(200, 10, 10));
        Object* old = host.object();
        host.editor()->setObject(guitest::newDocument());
        host.editor()->updateObject();
        delete old;
        QCOMPARE(host.dock->currentColourNumber(), 0);
        QCOMPARE(host.editor()->currentColour, QColor(Qt::black));
        QCOMPARE(swatchColour(host.swatch()), QColor(Qt::black));
        QCOMPARE(rowColour(host.list, 0), QColor(Qt::black));
    }

    // Adding to the default palette makes "Colour 24" the current row 24.
    // The dialog opens on the current entry's colour, or white without one.
    void add_data()
    {
        QTest::addColumn<bool>("rowCurrent");
        QTest::addColumn<int>("before");
        QTest::addColumn<QColor>("openedOn");
        QTest::newRow("from the current entry") << true << 24 << QColor(255, 128, 0);
        QTest::newRow("no row current") << false << 23 << QColor(Qt::white);
    }

    void add()
    {
        QFETCH(bool, rowCurrent);
        QFETCH(int, before);
        QFETCH(QColor, openedOn);
        Host host;
        if (rowCurrent)
            host.clickRow(3);
        else
            host.removeLastEntry();
        host.object()->modified = false;
        QColor opened;
        const QColor chosen(20, 40, 60, 200);
        answerColourDialog(chosen, &opened);
        host.button(QStringLiteral("Add Color"))->click();
        QCOMPARE(opened, openedOn);
        const QString name = QStringLiteral("Colour ") + QString::number(before);
        QCOMPARE(host.object()->getColourCount(), before + 1);
        QCOMPARE(host.object()->getColour(before).name, name);
        QCOMPARE(host.object()->getColour(before).colour, chosen);
        QCOMPARE(host.list->count(), before + 1);
        QCOMPARE(host.list->item(before)->text(), name);
        QCOMPARE(host.dock->currentColourNumber(), before);
        QCOMPARE(host.drawingColourNumber(), before);
        QCOMPARE(host.editor()->currentColour, chosen);
        QCOMPARE(host.sliders.at(3)->value(), 200);
        QVERIFY(host.object()->modified);

        // Cancel adds nothing.
        host.object()->modified = false;
        answerColourDialog(QColor(), &opened);
        host.button(QStringLiteral("Add Color"))->click();
        QCOMPARE(opened, chosen);
        QCOMPARE(host.object()->getColourCount(), before + 1);
        QVERIFY(!host.object()->modified);
    }

    // A double click renames; an empty name or Cancel keeps the old one.
    void rename()
    {
        Host host;
        host.clickRow(2);
        host.object()->modified = false;
        QString preset;
        answerNameDialog(QStringLiteral("Shadow"), true, &preset);
        host.clickRow(4, true);
        QCOMPARE(preset, QStringLiteral("Dark Orange"));
        QCOMPARE(host.object()->getColour(4).name, QStringLiteral("Shadow"));
        QCOMPARE(host.list->item(4)->text(), QStringLiteral("Shadow"));
        QCOMPARE(host.object()->getColour(4).colour, QColor(128, 64, 0));
        QVERIFY(host.object()->modified);
        QCOMPARE(host.dock->currentColourNumber(), 4);
        QCOMPARE(host.drawingColourNumber(), 4);

        host.object()->modified = false;
        answerNameDialog(QString(), true, &preset);
        host.clickRow(4, true);
        QCOMPARE(preset, QStringLiteral("Shadow"));
        answerNameDialog(QStringLiteral("Other"), false, &preset);
        host.clickRow(4, true);
        QCOMPARE(host.object()->getColour(4).name, QStringLiteral("Shadow"));
        QVERIFY(!host.object()->modified);
    }

    // Dragging a handle leaves the entry; releasing it recolours the entry,
    // keeps its row current and shows the colour everywhere.
    void recolourWithTheSliders()
    {
        Host host;
        host.clickRow(3);
        host.object()->modified = false;
        host.drag(host.sliders.at(0), 40, false);
        host.drag(host.sliders.at(2), 90, false);
        QCOMPARE(host.object()->getColour(3).colour, QColor(255, 128, 0));
        QCOMPARE(host.drawingColourNumber(), 3);
        host.sliders.at(2)->setSliderDown(false);
        const QColor changed(40, 128, 90);
        QCOMPARE(host.object()->getColour(3).colour, changed);
        QCOMPARE(host.object()->getColour(3).name, QStringLiteral("Orange"));
        QCOMPARE(rowColour(host.list, 3), changed);
        QCOMPARE(host.dock->currentColourNumber(), 3);
        QCOMPARE(host.editor()->currentColour, changed);
        QCOMPARE(swatchColour(host.swatch()), changed);
        QCOMPARE(swatchColour(host.window.toolOptionWidget->colourSwatch), changed);
        QVERIFY(host.object()->modified);
    }

    void recolourWithTheSwatch()
    {
        Host host;
        host.clickRow(7);
        host.object()->modified = false;
        QColor opened;
        const QColor chosen(1, 2, 3, 100);
        answerColourDialog(chosen, &opened);
        host.swatch()->click();
        QCOMPARE(opened, QColor(0, 255, 0));
        QCOMPARE(host.object()->getColour(7).colour, chosen);
        QCOMPARE(host.dock->currentColourNumber(), 7);
        QCOMPARE(host.sliders.at(3)->value(), 100);
        QCOMPARE(host.editor()->currentColour, chosen);
        QVERIFY(host.object()->modified);

        host.object()->modified = false;
        answerColourDialog(QColor(), &opened);
        host.swatch()->click();
        QCOMPARE(host.object()->getColour(7).colour, chosen);
        QVERIFY(!host.object()->modified);
    }

    // A recolour shows on every vector key, not only on the current one.
    void recolourRefreshesEveryVectorKey()
    {
        Host host;
        auto* vector = static_cast<LayerVector*>(host.object()->getLayer(1));
        vector->addImageAtFrame(5);
        host.editor()->setCurrentLayer(0);
        host.clickRow(2);
        vector->getVectorImageAtFrame(5)->setModified(false);
        QPixmapCache::insert(QStringLiteral("frame5"), QPixmap(4, 4));
        host.drag(host.sliders.at(1), 77);
        QVERIFY(vector->getVectorImageAtFrame(5)->isModified());
        QPixmap cached;
        QVERIFY(!QPixmapCache::find(QStringLiteral("frame5"), &cached));
    }

    // Without a current row the entry operations change nothing, and Add
    // starts at white.
    void noRowCurrent()
    {
        Host host;
        host.removeLastEntry();
        host.object()->modified = false;
        host.drag(host.sliders.at(0), 10);
        host.swatch()->click();
        host.button(QStringLiteral("Remove Color"))->click();
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(host.object()->getColourCount(), 23);
        QCOMPARE(host.object()->getColour(0).colour, QColor(Qt::black));
        QVERIFY(!host.object()->modified);
    }

    // Removing entry 2 of five renumbers the strokes above it; an entry in
    // use stays, silently, with its row still current.
    void remove()
    {
        Host host;
        while (host.object()->getColourCount() > 5)
            host.object()->removeColour(5);
        VectorImage* image = static_cast<LayerVector*>(host.object()->getLayer(1))->getVectorImageAtFrame(1);
        for (int colour : {0, 3, 4})
            image->curves.append(strokeOfColour(colour));
        host.dock->updateList();
        host.clickRow(2);
        host.object()->modified = false;
        host.button(QStringLiteral("Remove Color"))->click();
        QCOMPARE(host.list->count(), 4);
        QCOMPARE(host.object()->getColour(2).name, QStringLiteral("Orange"));
        QCOMPARE(curveColours(image), (QList<int>{0, 2, 3}));
        QCOMPARE(host.dock->currentColourNumber(), -1);
        QVERIFY(host.object()->modified);

        host.clickRow(2);
        host.object()->modified = false;
        host.button(QStringLiteral("Remove Color"))->click();
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(host.list->count(), 4);
        QCOMPARE(host.object()->getColour(2).name, QStringLiteral("Orange"));
        QCOMPARE(curveColours(image), (QList<int>{0, 2, 3}));
        QCOMPARE(host.dock->currentColourNumber(), 2);
        QVERIFY(!host.object()->modified);
    }

    // A click on a row makes it the drawing colour; a row selected from the
    // Editor only becomes current.
    void clickedRowBecomesTheColour()
    {
        Host host;
        host.clickRow(11);
        QCOMPARE(host.dock->currentColourNumber(), 11);
        QCOMPARE(host.editor()->currentColour, QColor(0, 0, 255));
        QCOMPARE(host.sliders.at(2)->value(), 255);
        QCOMPARE(swatchColour(host.window.toolOptionWidget->colourSwatch), QColor(0, 0, 255));
        host.editor()->selectVectorColourNumber(9);
        QCOMPARE(host.dock->currentColourNumber(), 9);
        QCOMPARE(host.drawingColourNumber(), 9);
    }

    // On a vector layer a clicked row also colours the selected strokes; a
    // row chosen by the Editor does not.
    void clickedRowColoursTheVectorSelection()
    {
        Host host;
        host.editor()->setCurrentLayer(1);
        VectorImage* image = static_cast<LayerVector*>(host.object()->getLayer(1))->getVectorImageAtFrame(1);
        image->curves.append(strokeOfColour(0));
        image->curves.append(strokeOfColour(0));
        image->setSelected(1, true);
        host.clickRow(6);
        QCOMPARE(curveColours(image), (QList<int>{0, 6}));
        host.editor()->selectVectorColourNumber(8);
        QCOMPARE(curveColours(image), (QList<int>{0, 6}));
        QCOMPARE(host.dock->currentColourNumber(), 8);
    }
};

TARVIK_GUI_TEST_MAIN(TestPaletteDock)
#include "tst_palettedock.moc"
