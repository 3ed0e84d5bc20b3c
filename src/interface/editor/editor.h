#ifndef EDITOR_H
#define EDITOR_H

#include <QRectF>
#include <QTransform>
#include <QWidget>

// The hub between the document, the canvas and the docks.
class Editor : public QWidget
{
    Q_OBJECT

public:
    // Scales and translates `source` onto `target`, edge onto edge; the identity
    // when `source` has no width or no height. Used by every export.
    static QTransform map(QRectF source, QRectF target);
};

#endif
