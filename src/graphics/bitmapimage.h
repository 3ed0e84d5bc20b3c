#ifndef BITMAPIMAGE_H
#define BITMAPIMAGE_H

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

class Object;

// One raster frame: an image placed at `boundaries` (document coordinates)
// that grows whenever something is drawn, pasted or set outside it.
// Images the frame makes itself are premultiplied ARGB; a picture loaded or
// handed in keeps its format until the frame first grows or is transformed.
class BitmapImage
{
public:
    // No image at all; users assign a real frame before use.
    BitmapImage();
    // The empty frame: a null picture at (0, 0, 0, 0).
    explicit BitmapImage(Object* object);
    // Every pixel holds the colour's raw ARGB value.
    BitmapImage(Object* object, QRect rectangle, QColor colour);
    BitmapImage(Object* object, QRect rectangle, QImage picture);
    // Reads the picture from a file; its top-left goes to the point.
    BitmapImage(Object* object, QString path, QPoint topLeft);
    BitmapImage(const BitmapImage& other);
    ~BitmapImage();
    BitmapImage& operator=(const BitmapImage& other);

    QPoint topLeft() const { return boundaries.topLeft(); }
    int left() const { return boundaries.left(); }
    int right() const { return boundaries.right(); }
    int top() const { return boundaries.top(); }
    int bottom() const { return boundaries.bottom(); }
    int width() const { return boundaries.width(); }
    int height() const { return boundaries.height(); }

    bool contains(QPoint point) const { return boundaries.contains(point); }
    bool contains(QPointF point) const { return contains(point.toPoint()); }
    void moveTopLeft(QPoint point) { boundaries.moveTopLeft(point); }
    void moveTopLeft(QPointF point) { moveTopLeft(point.toPoint()); }

    // Raw pixel values of the image's format; 0 outside the frame.
    QRgb pixel(int x, int y) const;
    QRgb pixel(QPoint point) const { return pixel(point.x(), point.y()); }
    // The colour at a position, unpremultiplied whatever the image's format;
    // transparent outside the frame.
    QColor pixelColour(int x, int y) const;
    // Grows the frame to the point first; the value is stored unconverted.
    void setPixel(int x, int y, QRgb colour);
    void setPixel(QPoint point, QRgb colour) { setPixel(point.x(), point.y(), colour); }

    void paintImage(QPainter& painter) const;
    BitmapImage copy() const;
    BitmapImage copy(QRect rectangle) const;
    // Draws `other` over this frame, which grows to hold it. A frame without
    // pixels takes a premultiplied picture pasted source-over as it is,
    // shared until either is written: a picture made over memory it does not
    // own (a view of a buffer) must be copied before it is pasted there.
    void paste(BitmapImage* other);
    void paste(BitmapImage* other, QPainter::CompositionMode mode);
    void transform(QRect rectangle, bool smooth);
    void transform(QRectF rectangle, bool smooth);
    // Moves the pixels of `source` onto `target`, scaled (smoothly with the
    // flag) and mirrored across for a negative width or height, leaving
    // `source` transparent; the frame grows to hold them. The result of
    // copy(source), transform(target), clear(source) and paste, with the
    // picture read and written once (unless a smooth scaling takes pixels
    // from beyond the frame).
    void moveArea(QRect source, QRect target, bool smooth);
    // Where moveArea puts a point of `source`.
    static QTransform areaPlacement(const QRect& source, const QRect& target);

    void extend(QRect rectangle);
    void extend(QPoint point);

    void drawLine(QPointF p1, QPointF p2, QPen pen, QPainter::CompositionMode mode,
                  bool antialiasing);
    void drawRect(QRectF rectangle, QPen pen, QBrush brush, QPainter::CompositionMode mode,
                  bool antialiasing);
    void drawPath(QPainterPath path, QPen pen, QBrush brush, QPainter::CompositionMode mode,
                  bool antialiasing);

    // Stack blur (blur) and exponential blur (blur2) of radius qRound(value / 2);
    // the frame first grows by the radius on every side.
    void blur(double value);
    void blur2(double value);

    void clear();
    void clear(QRect rectangle);
    void clear(QRectF rectangle);

    static int sqr(int n) { return n * n; }
    // Squared distance over the four raw 8-bit channels.
    static int rgbDistance(QRgb a, QRgb b);
    // Paints into `fill` the region of `target` connected to `seed` whose
    // colours lie below `tolerance` from the seed's, with a one-pixel rim.
    // `oldColour` is not used: the seed colour is read from the target.
    // True when a pixel of `fill` changed (its growing alone changes none).
    static bool floodFill(BitmapImage* target, BitmapImage* fill, QPoint seed, QRgb oldColour,
                          QRgb newColour, int tolerance, bool extendFill);

    QImage* image;
    QRect boundaries;
    bool extendable;
    Object* object;

private:
    // Growth step of paste: to the other's boundaries when this frame has no
    // pixels, else to the union of both.
    void growToHold(const QRect& otherBoundaries);
    // True when the image can take a painter (a paletted or monochrome
    // picture is converted to the frame's own format first).
    bool makePaintable();
    // Opens the painter of one drawing call on the image, set to the mode,
    // antialiasing flag and pen; false when there is no image to paint on.
    bool beginDrawing(QPainter& painter, const QPen& pen, QPainter::CompositionMode mode,
                      bool antialiasing);
    // Grows the frame by the blur radius of the value on every side; the radius.
    int growForBlur(double value);
};

#endif
