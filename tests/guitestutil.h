#ifndef GUITESTUTIL_H
#define GUITESTUTIL_H

// Shared by every test of the Editor, the canvas, the docks and the main
// window:
// - TARVIK_GUI_TEST_MAIN(TestClass): a QApplication main with the resource
//   bundle loaded (the XML attribute order is fixed for every test program
//   already, by fixedorder.cpp);
// - guitest::installConnectionGuard(): call it in initTestCase(); from then
//   on any "QObject::connect" warning (a bad or null connection) fails the
//   running test function, or aborts the program outside of one;
// - guitest::resetSettings(): an empty settings store except the first-run
//   marker, so that the shared handle writes no first-run defaults over the
//   values a test seeds (call it in init());
// - guitest::newDocument(): a document as a new window has it;
// - guitest::answerModal(): answers the next modal dialog from the event loop;
// - guitest::PropertyLog: the Editor's tool-property announcements in order,
//   as "width 2", "pressure -1", ...
// - guitest::CanvasHost: an Editor without a main window on a new document,
//   shown at a known size for view and pixel work, with mouse and key input
//   sent to the canvas;
// - guitest::drawStroke(), guitest::strokeLine(): a mouse stroke through
//   widget pixels, as a user draws it.

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

#include "editor.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"

namespace guitest {

inline QtMessageHandler& previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void connectionGuard(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("QObject::connect"))) {
        const QByteArray text = "connection failed: " + message.toLocal8Bit();
        if (QTest::currentTestFunction())
            QTest::qFail(text.constData(), context.file ? context.file : __FILE__, context.line);
        else
            qFatal("%s", text.constData());
    }
    if (QtMessageHandler previous = previousHandler())
        previous(type, context, message);
}

// QTest installs its own handler when it starts, so this must run after
// that: from initTestCase().
inline void installConnectionGuard()
{
    QtMessageHandler previous = qInstallMessageHandler(connectionGuard);
    if (previous != connectionGuard)
        previousHandler() = previous;
}

inline void resetSettings()
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.clear();
    settings.setValue(QStringLiteral("InitTarvikSetting"), true);
    settings.sync();
}

// Bitmap, vector and camera layer (ids 1, 2, 3) with the default palette.
inline Object* newDocument()
{
    auto* object = new Object();
    object->defaultInitialisation();
    return object;
}

// Runs `answer` on the next modal widget once it is up (for example a
// QMessageBox shown by the code under test), looking for it for up to 10 s.
inline void answerModal(std::function<void(QWidget*)> answer, int attemptsLeft = 1000)
{
    QTimer::singleShot(10, [answer, attemptsLeft] {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else if (attemptsLeft > 0)
            answerModal(answer, attemptsLeft - 1);
    });
}

class PropertyLog
{
public:
    explicit PropertyLog(Editor* editor)
    {
        auto add = [this](const char* name) {
            return [this, name](auto value) { entries << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(value); };
        };
        QObject::connect(editor, &Editor::penWidthValueChange, &context, add("width"));
        QObject::connect(editor, &Editor::penFeatherValueChange, &context, add("feather"));
        QObject::connect(editor, &Editor::penPressureValueChange, &context, add("pressure"));
        QObject::connect(editor, &Editor::penInvisiblityValueChange, &context, add("invisibility"));
        QObject::connect(editor, &Editor::penPreserveAlphaValueChange, &context, add("preserveAlpha"));
        QObject::connect(editor, &Editor::penFollowContourValueChange, &context, add("followContour"));
    }

    QStringList take()
    {
        const QStringList taken = entries;
        entries.clear();
        return taken;
    }

private:
    QStringList entries;
    // Ends the connections with the log.
    QObject context;
};

// A mouse stroke on the canvas as a user draws it (widget pixels): a hover
// at the first point (the sampler takes the press position from it), the
// left press there, a drag through the others and the release at the last.
// The first drag only primes the sampler: the stroke's pixels start at the
// second point. Works on any shown or unshown canvas, in any window.
inline void drawStroke(QWidget* canvas, const QList<QPointF>& pixels,
                       Qt::MouseButton button = Qt::LeftButton)
{
    if (pixels.isEmpty())
        return;
    auto send = [canvas](QEvent::Type type, QPointF at, Qt::MouseButton pressed, Qt::MouseButtons held) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at.toPoint()), pressed, held, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    };
    send(QEvent::MouseMove, pixels.first(), Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, pixels.first(), button, button);
    for (int i = 1; i < pixels.size(); ++i)
        send(QEvent::MouseMove, pixels.at(i), Qt::NoButton, button);
    send(QEvent::MouseButtonRelease, pixels.last(), button, Qt::NoButton);
}

// The points of a straight stroke from `from` to `to` in `steps` moves.
inline QList<QPointF> strokeLine(QPointF from, QPointF to, int steps)
{
    QList<QPointF> points;
    for (int i = 0; i <= steps; ++i)
        points << from + (to - from) * (double(i) / steps);
    return points;
}

// The Editor as the canvas tests host it: a new document (bitmap, vector and
// camera layer), no docks but the tool dock. An unshown canvas is 100 x 30
// with no centring; show() gives it a size and centres the view, so that
// canvas point (0, 0) is the pixel (width / 2, height / 2).
struct CanvasHost
{
    CanvasHost()
    {
        editor.setObject(newDocument());
        editor.resetUI();
    }
    ScribbleArea* canvas() const { return editor.getScribbleArea(); }
    LayerBitmap* bitmap() const { return static_cast<LayerBitmap*>(editor.object->getLayer(0)); }
    LayerVector* vector() const { return static_cast<LayerVector*>(editor.object->getLayer(1)); }
    LayerCamera* camera() const { return static_cast<LayerCamera*>(editor.object->getLayer(2)); }
    void show(int width = 400, int height = 300)
    {
        editor.resize(width, height);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTRY_COMPARE(canvas()->size(), QSize(width, height));
    }

    // Pointer and keys as a user gives them, sent to the canvas itself
    // (positions in widget pixels). Hover before a press: the sampler takes
    // the press's position from the last move.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, canvas()->mapToGlobal(at.toPoint()), button, buttons, modifiers);
        QCoreApplication::sendEvent(canvas(), &event);
    }
    void hover(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void press(QPointF at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, at, button, button, modifiers);
    }
    void drag(QPointF at, Qt::MouseButtons buttons = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, at, Qt::NoButton, buttons, modifiers);
    }
    void release(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    // Hover, press, drag through `path` and release at its end.
    void stroke(QPointF from, const QList<QPointF>& path, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        hover(from);
        press(from, Qt::LeftButton, modifiers);
        QPointF at = from;
        for (QPointF step : path) {
            at = step;
            drag(at, Qt::LeftButton, modifiers);
        }
        release(at);
    }
    // True when the canvas accepted the key.
    bool key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool autoRepeat = false)
    {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QCoreApplication::sendEvent(canvas(), &event);
        return event.isAccepted();
    }

    // A window action on Return (Play's default shortcut), with the shown
    // canvas given the focus of the active window so that shortcuts fire:
    // wait for canvas()->hasFocus() before typing.
    QAction* addReturnShortcut()
    {
        auto* action = new QAction(&editor);
        action->setShortcut(QKeySequence(Qt::Key_Return));
        editor.addAction(action);
        QApplication::setActiveWindow(&editor);
        canvas()->setFocus();
        return action;
    }

    Editor editor{nullptr};
};

}

#define TARVIK_GUI_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        Q_INIT_RESOURCE(tarvik);                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif
