#ifndef LAYER_H
#define LAYER_H

#include <QDomDocument>
#include <QDomElement>
#include <QFont>
#include <QObject>
#include <QPen>
#include <QRect>
#include <QString>

class QMouseEvent;
class QPainter;
class Object;
class TimeLineCells;

// Base of every timeline layer of a document.
class Layer : public QObject
{
    Q_OBJECT

public:
    enum LayerType { UNDEFINED = 0, BITMAP = 1, VECTOR = 2, SOUND = 4, CAMERA = 5 };

    explicit Layer(Object* object);
    ~Layer() override;

    virtual int getMaxFrame();
    virtual QDomElement createDomElement(QDomDocument& doc);
    virtual void loadDomElement(QDomElement element, QString filePath) = 0;

    // Timeline rows; the timeline panels call these with the row's rectangle.
    virtual void paintTrack(QPainter& painter, TimeLineCells* cells, int x, int y, int width,
                            int height, bool selected, int frameSize);
    virtual void paintLabel(QPainter& painter, TimeLineCells* cells, int x, int y, int width,
                            int height, bool selected, int allLayers);
    virtual void paintSelection(QPainter& painter, int x, int y, int width, int height);

    virtual void mousePress(QMouseEvent* event, int frame);
    virtual void mouseMove(QMouseEvent* event, int frame);
    virtual void mouseRelease(QMouseEvent* event, int frame);
    virtual void mouseDoubleClick(QMouseEvent* event, int frame);

    virtual void editProperties();

    // Hiding or showing a layer is an edit of the document.
    void switchVisibility();

    Object* object = nullptr;
    int type = UNDEFINED;
    bool visible = true;
    int id = 0;
    QString name;

protected:
    // The timeline rows' solid 1-pixel pen with round caps and joins, and
    // their font, half the row height.
    static QPen rowPen(const QColor& colour);
    static QFont rowFont(int height);
    // The painter's pixels stand where its coordinates say: no scaling,
    // whole-pixel moves, full opacity, plain blending.
    static bool paintsWholePixels(const QPainter& painter);
    // drawRect(rect) with the painter's pen and a solid `brush`, which it
    // leaves set.
    static void drawRowRect(QPainter& painter, const QRect& rect, const QColor& brush);

    // The attributes every layer element shares.
    void writeCommonAttributes(QDomElement& element) const;
    void readCommonAttributes(const QDomElement& element);
    // A layer read from a file may carry an id that is missing, not positive or
    // taken by another layer; it then gets the largest id in use plus one so
    // that no two layers write the same frame files.
    void ensureUniqueId();
};

#endif
