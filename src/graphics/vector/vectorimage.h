#ifndef VECTORIMAGE_H
#define VECTORIMAGE_H

#include <memory>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include "bezierarea.h"
#include "beziercurve.h"
#include "vertexref.h"

class Object;
class QDomDocument;
class QDomElement;
class QPainter;

// One key of a vector layer: strokes, the filled areas whose outlines run
// through points of those strokes, and the selection with its pending
// transformation. A plain value: copies are independent.
//
// Curve numbers are positions in `curves`; every operation here that removes,
// splits or cuts strokes renumbers the area references itself, so that every
// reference held in `areas` names an existing point.
class VectorImage
{
public:
    VectorImage();
    explicit VectorImage(Object* object);

    // --- File and XML ---------------------------------------------------
    // Reads a vector frame file; false (frame unchanged) for a folder, an
    // unreadable or unparsable file, another document type, or a root that is
    // not an `image` of type "vector".
    bool read(const QString& filePath);
    // A vector frame file read and parsed, on any thread; nothing is said
    // about it until read(ParsedFile) takes it on the reader's thread, which
    // then does and says all that read(path) does.
    struct ParsedFile
    {
        enum Outcome { Parsed, NotReadable, TooDeep, NotXml };
        QString path;
        Outcome outcome = NotReadable;
        QString message;
        int line = 0;
        std::shared_ptr<QDomDocument> doc;
        // The frame the file makes, when made where it was parsed (then
        // without `doc`): only for a vector frame file nothing of which is
        // dropped, so that making it said nothing.
        std::shared_ptr<const VectorImage> frame;
    };
    // With `makeFrame`, the frame is made there too when that is silent, so
    // that read() has little left to do on the reader's thread.
    static ParsedFile parseFile(const QString& filePath, bool makeFrame = false);
    bool read(const ParsedFile& file);
    // Writes the vector frame file (format "VEC" only) through a save file:
    // on any failure the old file survives and the result is false.
    bool write(const QString& filePath, const QString& format) const { return write(filePath, format, nullptr); }
    // As write(); a failure's reason goes to `error`.
    bool write(const QString& filePath, const QString& format, QString* error) const;
    QDomElement createDomElement(QDomDocument& doc) const;
    // The vector frame file's bytes, as write() writes them.
    QByteArray fileContent() const;
    // Appends the `curve` and `area` children of an `image` element. What
    // cannot be used (curves without segments or with non-finite or huge
    // numbers, areas with references to missing points) is dropped.
    void loadDomElement(const QDomElement& element);

    // --- Modified flag ----------------------------------------------------
    void modification() { modified = true; }
    void setModified(bool yes) { modified = yes; }
    bool isModified() const { return modified; }

    // --- Colours ----------------------------------------------------------
    QColor getColour(int colourNumber) const;
    int getColourNumber(const QPointF& point) const;
    bool usesColour(int colourNumber) const;
    void removeColour(int colourNumber);

    // --- Whole frame --------------------------------------------------------
    void clear();
    void clean();
    int getCurveSize(int curveNumber) const;
    QList<VertexRef> getAllVertices() const;

    // --- Selection --------------------------------------------------------
    void select(const QRectF& rectangle);
    void setSelected(int curveNumber, bool yes);
    void setSelected(int curveNumber, int vertexNumber, bool yes);
    void setSelected(const VertexRef& vertexRef, bool yes);
    void setSelected(const QList<int>& curveList, bool yes);
    void setSelected(const QList<VertexRef>& vertexList, bool yes);
    void setAreaSelected(int areaNumber, bool yes);
    void selectAll();
    void deselectAll();

    bool isSelected(int curveNumber) const;
    bool isSelected(int curveNumber, int vertexNumber) const;
    bool isSelected(const VertexRef& vertexRef) const;
    bool isSelected(const QList<int>& curveList) const;
    bool isSelected(const QList<VertexRef>& vertexList) const;
    bool isAreaSelected(int areaNumber) const;
    int getFirstSelectedCurve() const;
    int getFirstSelectedArea() const;
    QRectF getSelectionRect() const { return selectionRect; }

    void calculateSelectionRect();
    void setSelectionTransformation(const QTransform& transformation);
    void applySelectionTransformation();
    void applySelectionTransformation(const QTransform& transformation);

    // --- Editing ------------------------------------------------------------
    void deleteSelection();
    void removeVertex(int curveNumber, int vertexNumber);
    void deleteSelectedPoints();
    // Removes the given points exactly as deleteSelectedPoints() would with
    // only them selected; every other point keeps its selection.
    void deletePoints(QList<VertexRef> points);
    void paste(const VectorImage& other);

    void applyColourToSelection(int colourNumber);
    void applyWidthToSelection(double width);
    void applyFeatherToSelection(double feather);
    void applyInvisibilityToSelection(bool invisible);
    void applyVariableWidthToSelection(bool variableWidth);

    // --- Points and hit tests (displayed positions) ------------------------
    QPointF getVertex(int curveNumber, int vertexNumber) const;
    QPointF getVertex(const VertexRef& vertexRef) const;
    QPointF getC1(int curveNumber, int vertexNumber) const;
    QPointF getC1(const VertexRef& vertexRef) const;
    QPointF getC2(int curveNumber, int vertexNumber) const;
    QPointF getC2(const VertexRef& vertexRef) const;
    double getDistance(const VertexRef& r1, const VertexRef& r2) const;

    QList<int> getCurvesCloseTo(const QPointF& point, double distance) const;
    QList<VertexRef> getVerticesCloseTo(const QPointF& point, double distance) const;
    QList<VertexRef> getVerticesCloseTo(const QPointF& point, double distance,
                                        QList<VertexRef>* candidates) const;
    QList<VertexRef> getVerticesCloseTo(const VertexRef& vertexRef, double distance) const;
    QList<VertexRef> getAndRemoveVerticesCloseTo(const QPointF& point, double distance,
                                                 QList<VertexRef>* candidates) const;

    // --- Areas ------------------------------------------------------------
    void addArea(BezierArea area);
    void updateArea(BezierArea& area) const;
    int getFirstAreaNumber(const QPointF& point) const;
    int getLastAreaNumber(const QPointF& point) const;
    int getLastAreaNumber(const QPointF& point, int maxAreaNumber) const;
    void removeArea(const QPointF& point);

    // --- Stroke auto-join -------------------------------------------------
    void addCurve(BezierCurve& newCurve, double scale);
    void addPoint(int curveNumber, int segmentNumber, double t);
    void removeCurveAt(int curveNumber);

    // --- Painting -----------------------------------------------------------
    void paintImage(QPainter& painter, bool simplified, bool showThinCurves, double opacity,
                    bool antialiasing, int gradients);
    void outputImage(QImage* image, QSize size, const QTransform& view, bool simplified,
                     bool showThinCurves, double opacity, bool antialiasing, int gradients);

    // The position read for a point that does not exist.
    static QPointF fallbackPoint() { return QPointF(11.11, 11.11); }

    QList<BezierCurve> curves;
    QList<BezierArea> areas;
    bool modified = false;
    Object* object = nullptr;
    QRectF selectionRect;
    QTransform selectionTransformation;

private:
    bool isValidPoint(const VertexRef& ref) const;
    bool hasOnlyValidRefs(const BezierArea& area) const;
    void removeCurves(const QList<bool>& drop, bool reportClean);
    void dropBrokenAreas();
    // The two steps of loadDomElement(): the children appended, then what
    // cannot be used dropped (with diagnostics) and the outlines made.
    void appendChildren(const QDomElement& element);
    void settleLoaded();
    // True when settleLoaded() would drop nothing, and so say nothing.
    bool settlesQuietly() const;
    void rebuildOutline(BezierArea& area, bool skipMissing) const;
};

#endif
