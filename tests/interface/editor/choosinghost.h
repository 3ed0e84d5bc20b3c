#ifndef CHOOSINGHOST_H
#define CHOOSINGHOST_H

// The Editor with a document, its file questions answered at once by a
// RecordingChooser: the host of the import, print and SVG tests.

#include <QStringList>
#include <QtTest>

#include "editor.h"
#include "filechooser.h"
#include "guitestutil.h"
#include "object.h"
#include "scribblearea.h"

// Answers with `answer` (`answers` for several files) and records each
// question as "kind | caption | folder | filter".
class RecordingChooser : public FileChooser
{
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override
    {
        record(parent, QStringLiteral("open"), caption, folder, filter);
        return answer;
    }
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter) override
    {
        record(parent, QStringLiteral("open many"), caption, folder, filter);
        return answers;
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override
    {
        record(parent, QStringLiteral("save"), caption, folder, filter);
        return answer;
    }

    QString answer;
    QStringList answers;
    QStringList asked;
    QWidget* lastParent = nullptr;

private:
    void record(QWidget* parent, const QString& kind, const QString& caption, const QString& folder,
                const QString& filter)
    {
        lastParent = parent;
        asked << QStringList{kind, caption, folder, filter}.join(QStringLiteral(" | "));
    }
};

struct ChoosingHost
{
    ChoosingHost()
    {
        editor.setObject(guitest::newDocument());
        editor.resetUI();
        editor.setFileChooser(&chooser);
        editor.object->modified = false;
    }
    // Shown, the canvas is the Editor's size and centred on the origin.
    bool show(QSize size = QSize(400, 300))
    {
        editor.resize(size);
        editor.show();
        return QTest::qWaitForWindowExposed(&editor) && canvas()->size() == size;
    }
    ScribbleArea* canvas() const { return editor.getScribbleArea(); }

    RecordingChooser chooser;
    Editor editor{nullptr};
};

#endif
