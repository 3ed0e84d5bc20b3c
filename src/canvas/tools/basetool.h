#ifndef BASETOOL_H
#define BASETOOL_H

#include <QCursor>
#include <QObject>
#include <QPointF>
#include <QString>

#include "tooltype.h"

class Editor;
class QKeyEvent;
class QSettings;
class QMouseEvent;
class ScribbleArea;
class StrokeManager;

// One tool of the canvas. The canvas creates one of each kind, calls
// initialize() once and routes its pointer and key events to the current one.
class BaseTool : public QObject
{
    Q_OBJECT

public:
    explicit BaseTool(QObject* parent = nullptr);
    ~BaseTool() override;

    // The display name of a kind, also its undo label; empty for a value
    // outside the eleven kinds.
    static QString TypeName(ToolType type);
    QString typeName() const { return TypeName(type()); }

    virtual ToolType type() const = 0;
    virtual void loadSettings() = 0;
    virtual QCursor cursor();
    virtual void initialize(Editor* editor, ScribbleArea* scribbleArea);
    virtual void mousePressEvent(QMouseEvent* event);
    virtual void mouseMoveEvent(QMouseEvent* event);
    virtual void mouseReleaseEvent(QMouseEvent* event);
    // A double click acts as a second press.
    virtual void mouseDoubleClickEvent(QMouseEvent* event);
    // True when the tool used the key.
    virtual bool keyPressEvent(QKeyEvent* event);
    // True while the tool waits for a key to finish what it started (a line
    // being built ends with Return): the canvas then takes Return and Escape
    // before any shortcut does.
    virtual bool expectsKeys() const { return false; }
    virtual void adjustPressureSensitiveProperties(qreal pressure, bool mouseDevice);
    // Drops any transient state; called on every tool when the selection is cleared.
    virtual void clear();

    QPointF getCurrentPixel() const;
    QPointF getCurrentPoint() const;
    QPointF getLastPixel() const;
    QPointF getLastPoint() const;
    QPointF getLastPressPixel() const;

    Properties properties;

protected:
    // A width or feather setting read through a local settings handle; when it
    // is 0 (or, with `nonPositiveIsMissing`, below 0 too) the fallback is
    // written back and used. A missing key reads as 0.
    static qreal sizeSetting(const QString& key, qreal fallback, bool nonPositiveIsMissing = false);
    // The setting "toolCursors" through the shared handle; missing is off.
    static bool toolCursorsEnabled();
    // A cursor from a picture of the resource bundle.
    static QCursor pixmapCursor(const QString& resource, int hotX, int hotY);

    Editor* editor = nullptr;
    ScribbleArea* scribbleArea = nullptr;
    StrokeManager* strokeManager = nullptr;
};

#endif
