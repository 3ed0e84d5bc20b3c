#include "vectorimage.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QPaintDevice>
#include <QPainter>
#include <QSet>
#include <QTextStream>
#include <QVector>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

#include "domxml.h"
#include "gradient.h"
#include "object.h"
#include "plaindebug.h"
#include "safefile.h"
#include "xmlnesting.h"

namespace {

// Numbers beyond this in a frame file are taken as damage: no drawing comes
// near it, and geometry and painting at such sizes only waste time and memory.
const double kLargestUsableNumber = 1.0e6;

bool isUsableNumber(qreal value)
{
    return qIsFinite(value) && qAbs(value) <= kLargestUsableNumber;
}

bool isUsablePoint(const QPointF& p)
{
    return isUsableNumber(p.x()) && isUsableNumber(p.y());
}

bool isUsableCurve(const BezierCurve& curve)
{
    if (!isUsableNumber(curve.getWidth()) || !isUsableNumber(curve.getFeather()))
        return false;
    const int n = curve.getVertexSize();
    for (int k = -1; k < n; ++k)
        if (!isUsablePoint(curve.getVertex(k)))
            return false;
    for (int i = 0; i < n; ++i)
        if (!isUsablePoint(curve.getC1(i)) || !isUsablePoint(curve.getC2(i)))
            return false;
    for (int k = 0; k <= n; ++k)
        if (!isUsableNumber(curve.getPressure(k)))
            return false;
    return true;
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

double squaredDistance(const QPointF& a, const QPointF& b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

// Growing box over points; unlike QRectF unions it keeps boxes of zero width
// or height (a straight horizontal stroke).
struct Box
{
    double left, top, right, bottom;

    explicit Box(const QPointF& p) : left(p.x()), top(p.y()), right(p.x()), bottom(p.y()) {}

    void add(const QPointF& p)
    {
        left = qMin(left, p.x());
        right = qMax(right, p.x());
        top = qMin(top, p.y());
        bottom = qMax(bottom, p.y());
    }

    // Absorbs the rounding of samples taken inside the box.
    double slack() const
    {
        return 1e-9 * (1.0 + qAbs(left) + qAbs(right) + qAbs(top) + qAbs(bottom));
    }

    // Closed test: do the boxes come within margin of each other?
    bool meets(const Box& other, double margin) const { return reaches(other, margin + slack()); }
    // The same with this box's slack already in the margin.
    bool reaches(const Box& other, double margin) const
    {
        return left - margin <= other.right && other.left <= right + margin
               && top - margin <= other.bottom && other.top <= bottom + margin;
    }

    double distanceTo(const QPointF& p) const
    {
        const double dx = qMax(qMax(left - p.x(), p.x() - right), 0.0);
        const double dy = qMax(qMax(top - p.y(), p.y() - bottom), 0.0);
        return std::hypot(dx, dy);
    }

    QRectF toRectF() const { return QRectF(QPointF(left, top), QPointF(right, bottom)); }
};

// Where the strokes' boxes lie: a grid of cells over them, each listing the
// strokes whose box touches it (a box that changes is listed again). A query
// gives, in ascending order, every stroke whose box comes within the margin
// of an area, and maybe a few more: the caller still tests each.
class BoxGrid
{
public:
    explicit BoxGrid(const QVector<Box>& boxes)
    {
        if (boxes.isEmpty())
            return;
        Box all = boxes.first();
        for (const Box& box : boxes) {
            all.add(QPointF(box.left, box.top));
            all.add(QPointF(box.right, box.bottom));
        }
        left = all.left;
        top = all.top;
        const double span = qMax(all.right - all.left, all.bottom - all.top);
        cellSize = span > 0 ? span / cellsPerSide : 1.0;
        cells.resize(cellsPerSide * cellsPerSide);
        for (int i = 0; i < boxes.size(); ++i)
            add(i, boxes.at(i));
    }

    void add(int index, const Box& box)
    {
        forCells(box, 0.0, [&](std::vector<int>& cell) {
            if (cell.empty() || cell.back() != index)
                cell.push_back(index);
        });
    }

    void find(const Box& area, double margin, std::vector<int>& found)
    {
        found.clear();
        forCells(area, margin, [&](std::vector<int>& cell) { found.insert(found.end(), cell.begin(), cell.end()); });
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
    }

private:
    static const int cellsPerSide = 32;

    // Places beyond the grid (and anything not a number) go to its edge cells.
    int cellOf(double offset) const
    {
        const double cell = std::floor(offset / cellSize);
        if (!(cell >= 0))
            return 0;
        return cell >= cellsPerSide ? cellsPerSide - 1 : int(cell);
    }

    template <typename Visit>
    void forCells(const Box& box, double margin, Visit visit)
    {
        if (cells.empty())
            return;
        const int x0 = cellOf(box.left - margin - left);
        const int x1 = cellOf(box.right + margin - left);
        const int y0 = cellOf(box.top - margin - top);
        const int y1 = cellOf(box.bottom + margin - top);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                visit(cells[size_t(y) * cellsPerSide + size_t(x)]);
    }

    double left = 0;
    double top = 0;
    double cellSize = 1;
    std::vector<std::vector<int>> cells;
};

// Every point and control point of a stroke: the stroke, and every sample of
// it, lies inside (a cubic stays within the hull of its control points).
Box controlBox(const BezierCurve& curve)
{
    Box box(curve.getVertex(-1));
    for (int i = 0; i < curve.getVertexSize(); ++i) {
        box.add(curve.getC1(i));
        box.add(curve.getC2(i));
        box.add(curve.getVertex(i));
    }
    return box;
}

Box segmentBox(const BezierCurve& curve, int i)
{
    Box box(curve.getVertex(i - 1));
    box.add(curve.getC1(i));
    box.add(curve.getC2(i));
    box.add(curve.getVertex(i));
    return box;
}

// A point counts as near a segment A-B when its distances to A and B add up
// to less than three times this.
double zoneOf(const QPointF& a, const QPointF& b, double tolerance)
{
    const double d = distance(a, b);
    return 2.0 * std::sqrt(d * d / 4.0 + tolerance * tolerance);
}

// Could an outline reaching `reach` beyond the stroke's control points hold
// the point? Each side of the outline, and what lies between the sides, stays
// within `reach` of the control points of its own segment.
bool mayReach(const BezierCurve& curve, const QPointF& point, double reach)
{
    if (controlBox(curve).distanceTo(point) > reach)
        return false;
    for (int i = 0; i < curve.getVertexSize(); ++i)
        if (segmentBox(curve, i).distanceTo(point) <= reach)
            return true;
    return false;
}

// What of the frame a painter can show. Strokes and areas wholly outside
// the visible rectangle, with room for their pens, soft edges and
// antialiasing, are left out of painting: the clip or the device's edge would
// hide all of them anyway, and at high zoom most of a frame lies outside.
class Viewport
{
public:
    Viewport(const QTransform& world, const QRectF& visible)
    {
        const double det = world.m11() * world.m22() - world.m12() * world.m21();
        if (!world.isAffine() || !(qAbs(det) > 1e-12) || !visible.isValid())
            return; // test nothing, paint everything
        const double frobenius = std::sqrt(world.m11() * world.m11() + world.m12() * world.m12()
                                           + world.m21() * world.m21()
                                           + world.m22() * world.m22());
        usable = true;
        box = Box(visible.topLeft());
        box.add(visible.bottomRight());
        // Upper bounds, in document units, of a device pixel in any direction
        // and of a document length once scaled into device pixels and back.
        pixel = frobenius / qAbs(det);
        stretch = frobenius / std::sqrt(qAbs(det));
    }

    bool mayShowCurve(const BezierCurve& curve) const
    {
        if (!usable || curve.isPartlySelected())
            return true;
        double pressure = 1.0;
        for (int k = 0; k <= curve.getVertexSize(); ++k)
            pressure = qMax(pressure, qAbs(curve.getPressure(k)));
        // A variable-width outline reaches 2.8 pressure x width beyond the
        // points at its end cap; a pen reaches half its width.
        const double reach = qAbs(curve.getWidth()) * (1.0 + 3.0 * pressure);
        return controlBox(curve).meets(box, reach + slack());
    }

    bool mayShowArea(const VectorImage& image, const BezierArea& area, bool intact,
                     double penWidth) const
    {
        if (!usable)
            return true;
        double feather = 0;
        if (intact)
            for (const VertexRef& ref : area.vertex)
                feather = qMax(feather, qAbs(image.curves.at(ref.curveNumber).getFeather()));
        const QRectF bounds = area.path.controlPointRect();
        Box areaBox(bounds.topLeft());
        areaBox.add(bounds.bottomRight());
        // Soft edges reach about the feather beyond the outline (bands and
        // corner wedges 1.4 of it, the blurred outline about 0.95 of its
        // device size); the hatch outline is drawn with the current pen.
        const double reach = 3.0 * feather * stretch + qAbs(penWidth) * pixel;
        return areaBox.meets(box, reach + slack());
    }

private:
    // Antialiasing and rounding.
    double slack() const { return 1.0 + 4.0 * pixel; }

    bool usable = false;
    Box box {QPointF()};
    double pixel = 0;
    double stretch = 0;
};

// Tool properties apply to wholly selected strokes only.
template <typename Change>
void changeSelectedCurves(QList<BezierCurve>& curves, Change change)
{
    for (BezierCurve& curve : curves)
        if (curve.isSelected())
            change(curve);
}

bool areaContains(const BezierArea& area, const QPointF& point)
{
    return area.path.controlPointRect().contains(point) && area.path.contains(point);
}

} // namespace

VectorImage::VectorImage() = default;

VectorImage::VectorImage(Object* document) : object(document)
{
    deselectAll();
}

// ---------------------------------------------------------------------------
// File and XML

bool VectorImage::read(const QString& filePath)
{
    return read(parseFile(filePath));
}

namespace {

bool isVectorFrameFile(const QDomDocument& doc)
{
    const QDomElement root = doc.documentElement();
    return doc.doctype().name() == "TarvikVectorImage" && root.tagName() == "image"
           && root.attribute("type") == "vector";
}

}

VectorImage::ParsedFile VectorImage::parseFile(const QString& filePath, bool makeFrame)
{
    ParsedFile parsed;
    parsed.path = filePath;
    if (QFileInfo(filePath).isDir())
        return parsed;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return parsed;
    const QByteArray content = file.readAll();
    if (!xmlNestingWithin(content)) {
        parsed.outcome = ParsedFile::TooDeep;
        return parsed;
    }
    parsed.doc = std::make_shared<QDomDocument>();
    int column = 0;
    parsed.outcome = parsed.doc->setContent(content, false, &parsed.message, &parsed.line, &column)
                         ? ParsedFile::Parsed
                         : ParsedFile::NotXml;
    if (makeFrame && parsed.outcome == ParsedFile::Parsed && isVectorFrameFile(*parsed.doc)) {
        auto frame = std::make_shared<VectorImage>();
        frame->appendChildren(parsed.doc->documentElement());
        if (frame->settlesQuietly()) {
            frame->settleLoaded();
            parsed.frame = std::move(frame);
            parsed.doc.reset();
        }
    }
    return parsed;
}

bool VectorImage::read(const ParsedFile& parsed)
{
    const QString& filePath = parsed.path;
    switch (parsed.outcome) {
    case ParsedFile::NotReadable:
        return false;
    case ParsedFile::TooDeep:
        plainDebug() << "VectorImage - Cannot parse" << filePath << ": elements nested too deeply";
        return false;
    case ParsedFile::NotXml:
        plainDebug() << "VectorImage - Cannot parse" << filePath << "line" << parsed.line << ":" << parsed.message;
        return false;
    case ParsedFile::Parsed:
        break;
    }
    if (parsed.frame) {
        // What loadDomElement() gives an empty frame; another one takes the
        // file's elements appended to its own.
        if (!curves.isEmpty() || !areas.isEmpty())
            return read(parseFile(filePath));
        curves = parsed.frame->curves;
        areas = parsed.frame->areas;
        modification();
        return true;
    }
    const QDomDocument& doc = *parsed.doc;
    if (doc.doctype().name() != "TarvikVectorImage") {
        plainDebug() << "VectorImage - Not a vector frame file:" << filePath;
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != "image" || root.attribute("type") != "vector") {
        // A caller importing a file must be able to tell that nothing was read.
        plainDebug() << "VectorImage - No vector image in" << filePath;
        return false;
    }
    loadDomElement(root);
    return true;
}

bool VectorImage::write(const QString& filePath, const QString& format, QString* errorText) const
{
    if (format != "VEC") {
        plainDebug() << "--- Not the VEC format!";
        if (errorText)
            *errorText = QStringLiteral("Not the VEC format");
        return false;
    }
    plainDebug() << "--- Starting to write XML file...";
    const QByteArray content = fileContent();
    // Written whole beside the old file and renamed over it at the end: a
    // failure at any point (a full disk) leaves the old file as it was, and a
    // link at the name is replaced, never written through.
    QString error;
    if (!SafeFile::writeFile(filePath, content, SafeFile::ReplaceLink, &error)) {
        plainDebug() << "VectorImage - Cannot write file" << filePath << error;
        if (errorText)
            *errorText = error;
        return false;
    }
    plainDebug() << "--- Writing XML file done.";
    return true;
}

QByteArray VectorImage::fileContent() const
{
    QDomDocument doc("TarvikVectorImage");
    doc.appendChild(createDomElement(doc));
    return xmlFileContent(doc);
}

QDomElement VectorImage::createDomElement(QDomDocument& doc) const
{
    QDomElement image = doc.createElement("image");
    image.setAttribute("type", "vector");
    for (const BezierCurve& curve : qAsConst(curves))
        image.appendChild(curve.createDomElement(doc));
    for (const BezierArea& area : qAsConst(areas))
        image.appendChild(area.createDomElement(doc));
    return image;
}

void VectorImage::loadDomElement(const QDomElement& element)
{
    appendChildren(element);
    settleLoaded();
}

void VectorImage::appendChildren(const QDomElement& element)
{
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement child = node.toElement();
        if (child.isNull())
            continue;
        if (child.tagName() == "curve") {
            BezierCurve curve;
            curve.loadDomElement(child);
            curves.append(curve);
        } else if (child.tagName() == "area") {
            BezierArea area;
            area.loadDomElement(child);
            areas.append(area);
        }
    }
}

bool VectorImage::settlesQuietly() const
{
    for (const BezierCurve& curve : curves) {
        if (!isUsableCurve(curve) || curve.getVertexSize() == 0)
            return false;
    }
    for (const BezierArea& area : areas) {
        if (!hasOnlyValidRefs(area))
            return false;
    }
    return true;
}

void VectorImage::settleLoaded()
{
    // A frame file is outside input: drop what cannot be drawn, keeping the
    // area references in step with the curves that remain.
    QList<bool> unusable;
    unusable.reserve(curves.size());
    for (const BezierCurve& curve : qAsConst(curves))
        unusable.append(!isUsableCurve(curve));
    if (const int count = unusable.count(true)) {
        plainDebug().nospace() << "VectorImage - dropped " << count
                               << " curve(s) with numbers out of range";
        removeCurves(unusable, false);
    }
    clean();
    dropBrokenAreas();
    for (BezierArea& area : areas)
        updateArea(area);
    modification();
}

// ---------------------------------------------------------------------------
// Colours

QColor VectorImage::getColour(int colourNumber) const
{
    if (!object)
        return QColor(Qt::white);
    return object->getColour(colourNumber).colour;
}

int VectorImage::getColourNumber(const QPointF& point) const
{
    const int areaNumber = getLastAreaNumber(point);
    return areaNumber == -1 ? -1 : areas.at(areaNumber).getColourNumber();
}

bool VectorImage::usesColour(int colourNumber) const
{
    for (const BezierArea& area : qAsConst(areas))
        if (area.getColourNumber() == colourNumber)
            return true;
    for (const BezierCurve& curve : qAsConst(curves))
        if (curve.getColourNumber() == colourNumber)
            return true;
    return false;
}

void VectorImage::removeColour(int colourNumber)
{
    for (BezierArea& area : areas)
        if (area.getColourNumber() > colourNumber)
            area.decreaseColourNumber();
    for (BezierCurve& curve : curves)
        if (curve.getColourNumber() > colourNumber)
            curve.decreaseColourNumber();
}

// ---------------------------------------------------------------------------
// Whole frame

void VectorImage::clear()
{
    curves.clear();
    areas.clear();
    modification();
}

void VectorImage::clean()
{
    QList<bool> empty;
    empty.reserve(curves.size());
    for (const BezierCurve& curve : qAsConst(curves))
        empty.append(curve.getVertexSize() == 0);
    removeCurves(empty, true);
}

int VectorImage::getCurveSize(int curveNumber) const
{
    if (curveNumber < 0 || curveNumber >= curves.size())
        return -1;
    return curves.at(curveNumber).getVertexSize();
}

QList<VertexRef> VectorImage::getAllVertices() const
{
    QList<VertexRef> result;
    for (int c = 0; c < curves.size(); ++c)
        for (int v = -1; v < curves.at(c).getVertexSize(); ++v)
            result.append(VertexRef(c, v));
    return result;
}

bool VectorImage::isValidPoint(const VertexRef& ref) const
{
    return ref.curveNumber >= 0 && ref.curveNumber < curves.size() && ref.vertexNumber >= -1
           && ref.vertexNumber < curves.at(ref.curveNumber).getVertexSize();
}

bool VectorImage::hasOnlyValidRefs(const BezierArea& area) const
{
    if (area.vertex.isEmpty())
        return false;
    for (const VertexRef& ref : area.vertex)
        if (!isValidPoint(ref))
            return false;
    return true;
}

// Removes the flagged curves in one pass. Areas that run through a removed
// curve go with it (their outline has lost a side); references to later
// curves are lowered to the curves' new numbers.
void VectorImage::removeCurves(const QList<bool>& drop, bool reportClean)
{
    if (!drop.contains(true))
        return;
    const int oldCount = curves.size();
    QVector<int> newNumber(oldCount, -1);
    QList<BezierCurve> kept;
    kept.reserve(oldCount);
    for (int i = 0; i < oldCount; ++i) {
        if (drop.at(i)) {
            if (reportClean)
                plainDebug().nospace() << "CLEAN " << kept.size();
            continue;
        }
        newNumber[i] = kept.size();
        kept.append(curves.at(i));
    }
    curves = kept;

    QList<BezierArea> keptAreas;
    keptAreas.reserve(areas.size());
    for (BezierArea& area : areas) {
        bool lost = false;
        for (VertexRef& ref : area.vertex) {
            if (ref.curveNumber < 0 || ref.curveNumber >= oldCount)
                continue;
            const int number = newNumber.at(ref.curveNumber);
            if (number < 0)
                lost = true;
            else
                ref.curveNumber = number;
        }
        // The points did not move, so the outline stays as it was.
        if (!lost)
            keptAreas.append(area);
    }
    areas = keptAreas;
}

void VectorImage::dropBrokenAreas()
{
    QList<BezierArea> kept;
    kept.reserve(areas.size());
    for (const BezierArea& area : qAsConst(areas))
        if (hasOnlyValidRefs(area))
            kept.append(area);
    if (kept.size() == areas.size())
        return;
    plainDebug().nospace() << "VectorImage - dropped " << areas.size() - kept.size()
                           << " area(s) without a point or with references to missing points";
    areas = kept;
}

// ---------------------------------------------------------------------------
// Selection

void VectorImage::select(const QRectF& rectangle)
{
    for (int i = 0; i < curves.size(); ++i)
        setSelected(i, curves.at(i).intersects(rectangle));
    for (int i = 0; i < areas.size(); ++i)
        setAreaSelected(i, rectangle.contains(areas.at(i).path.boundingRect()));
    modification();
}

void VectorImage::setSelected(int curveNumber, bool yes)
{
    if (curveNumber < 0 || curveNumber >= curves.size())
        return;
    curves[curveNumber].setSelected(yes);
    if (yes)
        selectionRect |= curves.at(curveNumber).getBoundingRect();
    modification();
}

void VectorImage::setSelected(int curveNumber, int vertexNumber, bool yes)
{
    if (!isValidPoint(VertexRef(curveNumber, vertexNumber)))
        return;
    curves[curveNumber].setSelected(vertexNumber, yes);
    if (yes)
        selectionRect |= QRectF(getVertex(curveNumber, vertexNumber), QSizeF(0, 0));
    modification();
}

void VectorImage::setSelected(const VertexRef& vertexRef, bool yes)
{
    setSelected(vertexRef.curveNumber, vertexRef.vertexNumber, yes);
}

void VectorImage::setSelected(const QList<int>& curveList, bool yes)
{
    for (int curveNumber : curveList)
        setSelected(curveNumber, yes);
}

void VectorImage::setSelected(const QList<VertexRef>& vertexList, bool yes)
{
    for (const VertexRef& ref : vertexList)
        setSelected(ref, yes);
}

void VectorImage::setAreaSelected(int areaNumber, bool yes)
{
    if (areaNumber < 0 || areaNumber >= areas.size())
        return;
    areas[areaNumber].setSelected(yes);
    if (yes)
        selectionRect |= areas.at(areaNumber).path.boundingRect();
    modification();
}

void VectorImage::selectAll()
{
    for (int i = 0; i < curves.size(); ++i)
        setSelected(i, true);
    selectionTransformation.reset();
}

void VectorImage::deselectAll()
{
    for (BezierCurve& curve : curves)
        curve.setSelected(false);
    for (BezierArea& area : areas)
        area.setSelected(false);
    selectionRect = QRectF(0, 0, 0, 0);
    selectionTransformation.reset();
    modification();
}

bool VectorImage::isSelected(int curveNumber) const
{
    if (curveNumber < 0 || curveNumber >= curves.size())
        return false;
    return curves.at(curveNumber).isSelected();
}

bool VectorImage::isSelected(int curveNumber, int vertexNumber) const
{
    if (curveNumber < 0 || curveNumber >= curves.size())
        return false;
    return curves.at(curveNumber).isSelected(vertexNumber);
}

bool VectorImage::isSelected(const VertexRef& vertexRef) const
{
    return isSelected(vertexRef.curveNumber, vertexRef.vertexNumber);
}

bool VectorImage::isSelected(const QList<int>& curveList) const
{
    for (int curveNumber : curveList)
        if (!isSelected(curveNumber))
            return false;
    return true;
}

bool VectorImage::isSelected(const QList<VertexRef>& vertexList) const
{
    for (const VertexRef& ref : vertexList)
        if (!isSelected(ref))
            return false;
    return true;
}

bool VectorImage::isAreaSelected(int areaNumber) const
{
    if (areaNumber < 0 || areaNumber >= areas.size())
        return false;
    return areas.at(areaNumber).isSelected();
}

int VectorImage::getFirstSelectedCurve() const
{
    for (int i = 0; i < curves.size(); ++i)
        if (curves.at(i).isSelected())
            return i;
    return -1;
}

int VectorImage::getFirstSelectedArea() const
{
    for (int i = 0; i < areas.size(); ++i)
        if (areas.at(i).isSelected())
            return i;
    return -1;
}

void VectorImage::calculateSelectionRect()
{
    selectionRect = QRectF(0, 0, 0, 0);
    for (const BezierCurve& curve : qAsConst(curves))
        if (curve.isPartlySelected())
            selectionRect |= curve.getBoundingRect();
}

void VectorImage::setSelectionTransformation(const QTransform& transformation)
{
    selectionTransformation = transformation;
    modification();
}

void VectorImage::applySelectionTransformation()
{
    applySelectionTransformation(QTransform(selectionTransformation));
}

void VectorImage::applySelectionTransformation(const QTransform& transformation)
{
    for (BezierCurve& curve : curves)
        if (curve.isPartlySelected())
            curve.transform(transformation);
    calculateSelectionRect();
    selectionTransformation.reset();
    modification();
}

// ---------------------------------------------------------------------------
// Editing

void VectorImage::deleteSelection()
{
    for (int i = 0; i < areas.size();) {
        if (areas.at(i).isSelected())
            areas.removeAt(i);
        else
            ++i;
    }
    QList<bool> selected;
    selected.reserve(curves.size());
    for (const BezierCurve& curve : qAsConst(curves))
        selected.append(curve.isSelected());
    removeCurves(selected, false);
    modification();
}

void VectorImage::removeVertex(int curveNumber, int vertexNumber)
{
    const int c = curveNumber;
    const int v = vertexNumber;
    if (!isValidPoint(VertexRef(c, v)))
        return;

    const VertexRef erased(c, v);
    for (int i = 0; i < areas.size();) {
        if (areas.at(i).vertex.contains(erased))
            areas.removeAt(i);
        else
            ++i;
    }

    const int n = curves.at(c).getVertexSize();
    if (n <= 1) {
        removeCurveAt(c);
        return;
    }

    if (v == -1 || v == n - 1) {
        curves[c].removeVertex(v);
        for (BezierArea& area : areas)
            for (VertexRef& ref : area.vertex)
                if (ref.curveNumber == c && ref.vertexNumber >= v)
                    ref.vertexNumber--;
        return;
    }

    // An inner point: cut the stroke there, dropping the point and both of
    // its segments; the part after it becomes a new stroke at the end.
    BezierCurve tail = curves.at(c);
    for (int i = 0; i < n - v; ++i)
        curves[c].removeVertex(curves.at(c).getVertexSize() - 1);
    for (int i = 0; i < v + 2; ++i)
        tail.removeVertex(-1);
    const bool keepTail = tail.getVertexSize() >= 1;
    if (keepTail)
        curves.append(tail);
    const int tailNumber = curves.size() - 1;

    for (int i = 0; i < areas.size();) {
        bool lost = false;
        for (VertexRef& ref : areas[i].vertex) {
            if (ref.curveNumber != c || ref.vertexNumber <= v)
                continue;
            if (keepTail) {
                ref.curveNumber = tailNumber;
                ref.vertexNumber -= v + 2;
            } else {
                lost = true; // the point after the cut is all that was left of the tail
            }
        }
        if (lost)
            areas.removeAt(i);
        else
            ++i;
    }

    if (curves.at(c).getVertexSize() == 0)
        removeCurveAt(c);
}

void VectorImage::deleteSelectedPoints()
{
    for (int i = 0; i < curves.size(); ++i) {
        for (int j = -1; j < getCurveSize(i); ++j) {
            if (!curves.at(i).isSelected(j))
                continue;
            removeVertex(i, j);
            // Erasing renumbers the points of this stroke (or removes it and
            // brings in the next one): look at stroke i again from its origin,
            // so that no selected point is passed over.
            j = -2;
        }
    }
    modification();
}

void VectorImage::deletePoints(QList<VertexRef> points)
{
    auto key = [](int c, int v) { return (qint64(c) << 32) | quint32(v + 1); };
    QSet<qint64> erased;
    for (const VertexRef& ref : qAsConst(points))
        erased.insert(key(ref.curveNumber, ref.vertexNumber));
    // The points selected besides them: selected again afterwards.
    QSet<qint64> others;
    for (int c = 0; c < curves.size(); ++c) {
        for (int v = -1; v < getCurveSize(c); ++v) {
            if (curves.at(c).isSelected(v) && !erased.contains(key(c, v)))
                others.insert(key(c, v));
        }
    }
    // deleteSelectedPoints() with just these points selected. A copy whose
    // points are named by their places tells where each point went.
    VectorImage places;
    places.curves = curves;
    for (int c = 0; c < curves.size(); ++c) {
        for (int v = -1; v < getCurveSize(c); ++v) {
            const bool erase = erased.contains(key(c, v));
            curves[c].setSelected(v, erase);
            places.curves[c].setSelected(v, erase);
            if (v == -1)
                places.curves[c].setOrigin(QPointF(c, v));
            else
                places.curves[c].setVertex(v, QPointF(c, v));
        }
    }
    places.deleteSelectedPoints();
    deleteSelectedPoints();
    for (int c = 0; c < curves.size() && c < places.curves.size(); ++c) {
        for (int v = -1; v < getCurveSize(c); ++v) {
            const QPointF place = places.curves.at(c).getVertex(v);
            if (others.contains(key(int(place.x()), int(place.y()))))
                setSelected(c, v, true);
        }
    }
}

void VectorImage::paste(const VectorImage& other)
{
    // A frame pasted into itself must not see the strokes it is appending.
    const VectorImage source = other;

    selectionRect = QRectF(0, 0, 0, 0);
    const int base = curves.size();
    QVector<int> pastedNumber(source.curves.size(), -1);
    int pasted = 0;
    for (int i = 0; i < source.curves.size(); ++i) {
        const BezierCurve& curve = source.curves.at(i);
        if (!curve.isSelected())
            continue;
        curves.append(curve);
        pastedNumber[i] = base + pasted++;
        selectionRect |= curve.getBoundingRect();
    }

    for (const BezierArea& sourceArea : source.areas) {
        BezierArea area = sourceArea;
        bool taken = !area.vertex.isEmpty();
        for (VertexRef& ref : area.vertex) {
            // Only areas lying wholly on pasted strokes come along, and only
            // when each reference names a point of its stroke.
            if (!source.isValidPoint(ref) || pastedNumber.at(ref.curveNumber) < 0) {
                taken = false;
                break;
            }
            ref.curveNumber = pastedNumber.at(ref.curveNumber);
        }
        if (taken)
            areas.append(area);
    }
    modification();
}

void VectorImage::applyColourToSelection(int colourNumber)
{
    changeSelectedCurves(curves, [=](BezierCurve& c) { c.setColourNumber(colourNumber); });
    for (BezierArea& area : areas)
        if (area.isSelected())
            area.setColourNumber(colourNumber);
    modification();
}

void VectorImage::applyWidthToSelection(double width)
{
    changeSelectedCurves(curves, [=](BezierCurve& c) { c.setWidth(width); });
    modification();
}

void VectorImage::applyFeatherToSelection(double feather)
{
    changeSelectedCurves(curves, [=](BezierCurve& c) { c.setFeather(feather); });
    modification();
}

void VectorImage::applyInvisibilityToSelection(bool invisible)
{
    changeSelectedCurves(curves, [=](BezierCurve& c) { c.setInvisibility(invisible); });
    modification();
}

void VectorImage::applyVariableWidthToSelection(bool variableWidth)
{
    changeSelectedCurves(curves, [=](BezierCurve& c) { c.setVariableWidth(variableWidth); });
    modification();
}

// ---------------------------------------------------------------------------
// Points and hit tests. A selected point is displayed through the pending
// transformation, and so is a control point attached to it (as
// BezierCurve::transformed moves them), without copying the stroke.

QPointF VectorImage::getVertex(int curveNumber, int vertexNumber) const
{
    if (!isValidPoint(VertexRef(curveNumber, vertexNumber)))
        return fallbackPoint();
    const BezierCurve& curve = curves.at(curveNumber);
    const QPointF p = curve.getVertex(vertexNumber);
    return curve.isSelected(vertexNumber) ? selectionTransformation.map(p) : p;
}

QPointF VectorImage::getVertex(const VertexRef& vertexRef) const
{
    return getVertex(vertexRef.curveNumber, vertexRef.vertexNumber);
}

QPointF VectorImage::getC1(int curveNumber, int vertexNumber) const
{
    if (vertexNumber < 0 || !isValidPoint(VertexRef(curveNumber, vertexNumber)))
        return fallbackPoint();
    const BezierCurve& curve = curves.at(curveNumber);
    const QPointF p = curve.getC1(vertexNumber);
    return curve.isSelected(vertexNumber - 1) ? selectionTransformation.map(p) : p;
}

QPointF VectorImage::getC1(const VertexRef& vertexRef) const
{
    return getC1(vertexRef.curveNumber, vertexRef.vertexNumber);
}

QPointF VectorImage::getC2(int curveNumber, int vertexNumber) const
{
    if (vertexNumber < 0 || !isValidPoint(VertexRef(curveNumber, vertexNumber)))
        return fallbackPoint();
    const BezierCurve& curve = curves.at(curveNumber);
    const QPointF p = curve.getC2(vertexNumber);
    return curve.isSelected(vertexNumber) ? selectionTransformation.map(p) : p;
}

QPointF VectorImage::getC2(const VertexRef& vertexRef) const
{
    return getC2(vertexRef.curveNumber, vertexRef.vertexNumber);
}

double VectorImage::getDistance(const VertexRef& r1, const VertexRef& r2) const
{
    return distance(getVertex(r1), getVertex(r2));
}

QList<int> VectorImage::getCurvesCloseTo(const QPointF& point, double d) const
{
    // The outline tested lies within about 2.8 d of the stroke's control
    // points (its end cap bulges furthest); 4 d leaves room for rounding.
    const double reach = 4.0 * qAbs(d);
    QList<int> result;
    for (int i = 0; i < curves.size(); ++i) {
        const BezierCurve& stored = curves.at(i);
        if (stored.getVertexSize() == 0)
            continue;
        if (stored.isPartlySelected()) {
            const BezierCurve shown = stored.transformed(selectionTransformation);
            if (mayReach(shown, point, reach) && shown.intersects(point, d))
                result.append(i);
        } else if (mayReach(stored, point, reach) && stored.intersects(point, d)) {
            result.append(i);
        }
    }
    return result;
}

QList<VertexRef> VectorImage::getVerticesCloseTo(const QPointF& point, double d) const
{
    const double limit = d * d;
    QList<VertexRef> result;
    for (int c = 0; c < curves.size(); ++c) {
        const BezierCurve& curve = curves.at(c);
        const bool moved = curve.isPartlySelected();
        for (int v = -1; v < curve.getVertexSize(); ++v) {
            QPointF p = curve.getVertex(v);
            if (moved && curve.isSelected(v))
                p = selectionTransformation.map(p);
            if (squaredDistance(p, point) < limit)
                result.append(VertexRef(c, v));
        }
    }
    return result;
}

QList<VertexRef> VectorImage::getVerticesCloseTo(const QPointF& point, double d,
                                                 QList<VertexRef>* candidates) const
{
    QList<VertexRef> result;
    if (!candidates)
        return result;
    const double limit = d * d;
    for (const VertexRef& ref : *candidates)
        if (squaredDistance(getVertex(ref), point) < limit)
            result.append(ref);
    return result;
}

QList<VertexRef> VectorImage::getVerticesCloseTo(const VertexRef& vertexRef, double d) const
{
    return getVerticesCloseTo(getVertex(vertexRef), d);
}

QList<VertexRef> VectorImage::getAndRemoveVerticesCloseTo(const QPointF& point, double d,
                                                          QList<VertexRef>* candidates) const
{
    QList<VertexRef> result;
    if (!candidates)
        return result;
    const double limit = d * d;
    QList<VertexRef> remaining;
    for (const VertexRef& ref : qAsConst(*candidates)) {
        if (squaredDistance(getVertex(ref), point) < limit)
            result.append(ref);
        else
            remaining.append(ref);
    }
    *candidates = remaining;
    return result;
}

// ---------------------------------------------------------------------------
// Areas

void VectorImage::addArea(BezierArea area)
{
    updateArea(area);
    areas.append(area);
    modification();
}

void VectorImage::updateArea(BezierArea& area) const
{
    rebuildOutline(area, false);
}

// With skipMissing, references to points that do not exist are left out of
// the outline instead of contributing the fallback point.
void VectorImage::rebuildOutline(BezierArea& area, bool skipMissing) const
{
    QPainterPath path;
    bool first = true;
    VertexRef previous;
    for (const VertexRef& ref : area.vertex) {
        if (skipMissing && !isValidPoint(ref))
            continue;
        const QPointF p = getVertex(ref);
        if (first) {
            path.moveTo(p);
            first = false;
        } else if (previous.curveNumber == ref.curveNumber) {
            if (previous.vertexNumber < ref.vertexNumber)
                path.cubicTo(getC1(ref), getC2(ref), p);
            else
                path.cubicTo(getC2(previous), getC1(previous), p);
        } else {
            path.lineTo(p);
        }
        previous = ref;
    }
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    area.path = path;
}

int VectorImage::getFirstAreaNumber(const QPointF& point) const
{
    for (int i = 0; i < areas.size(); ++i)
        if (areaContains(areas.at(i), point))
            return i;
    return -1;
}

int VectorImage::getLastAreaNumber(const QPointF& point) const
{
    return getLastAreaNumber(point, areas.size() - 1);
}

int VectorImage::getLastAreaNumber(const QPointF& point, int maxAreaNumber) const
{
    for (int i = qMin(maxAreaNumber, areas.size() - 1); i >= 0; --i)
        if (areaContains(areas.at(i), point))
            return i;
    return -1;
}

void VectorImage::removeArea(const QPointF& point)
{
    const int areaNumber = getLastAreaNumber(point);
    if (areaNumber != -1)
        areas.removeAt(areaNumber);
    modification();
}

// ---------------------------------------------------------------------------
// Stroke auto-join. Boxes of control points reject far strokes and segments
// before any sampling; a rejection is exact, since every sample, crossing and
// snap target lies inside the boxes that are compared.

void VectorImage::addCurve(BezierCurve& newCurve, double scale)
{
    if (newCurve.getVertexSize() < 1)
        return;

    const double tolerance = qMax(newCurve.getWidth() / scale, 3.0 / scale);
    const double pointSnap = 0.2 * tolerance;
    const double crossingSnap = 0.1 * tolerance;

    // Crossings of the new stroke with itself: a point on each side.
    for (int i = 0; i < newCurve.getVertexSize(); ++i) {
        for (int j = i + 1; j < newCurve.getVertexSize(); ++j) {
            if (!segmentBox(newCurve, i).meets(segmentBox(newCurve, j), 0.0))
                continue;
            QList<Intersection> crossings;
            if (!BezierCurve::findIntersection(newCurve, i, newCurve, j, crossings))
                continue;
            const Intersection crossing = crossings.first();
            newCurve.addPoint(i, crossing.t1);
            ++i;
            ++j;
            newCurve.addPoint(j, crossing.t2);
            ++j;
        }
    }

    // Close a nearly closed stroke.
    {
        const QPointF origin = newCurve.getVertex(-1);
        if (distance(origin, newCurve.getVertex(newCurve.getVertexSize() - 1)) < tolerance)
            newCurve.setLastVertex(origin);
    }

    // The existing strokes' boxes, kept up to date as strokes change.
    QVector<Box> boxes;
    boxes.reserve(curves.size());
    for (const BezierCurve& curve : qAsConst(curves))
        boxes.append(controlBox(curve));

    // The new stroke's ends onto points or segments of existing strokes.
    const int lastPoint = newCurve.getVertexSize() - 1;
    for (int s = 0; s < curves.size(); ++s) {
        const Box& box = boxes.at(s);
        const double reach = tolerance + box.slack();
        if (box.distanceTo(newCurve.getVertex(-1)) > reach
            && box.distanceTo(newCurve.getVertex(lastPoint)) > reach)
            continue;
        bool splitHere = false;
        for (int k = 0; k < curves.at(s).getVertexSize(); ++k) {
            const QPointF a = curves.at(s).getVertex(k - 1);
            const QPointF b = curves.at(s).getVertex(k);
            const double zone = zoneOf(a, b, tolerance);
            for (const int end : {-1, lastPoint}) {
                const QPointF p = newCurve.getVertex(end);
                QPointF target;
                bool split = false;
                qreal t = 0;
                if (distance(p, a) <= pointSnap) {
                    target = a;
                } else if (distance(p, b) <= pointSnap) {
                    target = b;
                } else if (distance(p, a) + distance(p, b) <= 3.0 * zone) {
                    const qreal d = BezierCurve::findDistance(curves.at(s), k, p, target, t);
                    if (!(d < tolerance))
                        continue;
                    split = true;
                } else {
                    continue;
                }
                if (end == -1)
                    newCurve.setOrigin(target);
                else
                    newCurve.setLastVertex(target);
                if (split) {
                    addPoint(s, k, t);
                    splitHere = true;
                }
            }
        }
        if (splitHere)
            boxes[s] = controlBox(curves.at(s));
    }

    // Existing strokes' ends onto the new stroke, and crossings between them.
    // Each segment looks only at the strokes the grid finds near it (a
    // segment only ever shrinks while it is split and snapped).
    BoxGrid grid(boxes);
    std::vector<int> near;
    // The segment boxes of each stroke, made when first needed, dropped
    // when the stroke changes.
    std::vector<std::vector<Box>> segmentBoxes(size_t(curves.size()));
    for (int p = 0; p < newCurve.getVertexSize(); ++p) {
        Box segment = segmentBox(newCurve, p);
        double reach = tolerance + segment.slack();
        grid.find(segment, reach, near);
        for (const int q : near) {
            if (!segment.reaches(boxes.at(q), reach) || curves.at(q).getVertexSize() == 0)
                continue;
            const QPointF a = newCurve.getVertex(p - 1);
            const QPointF b = newCurve.getVertex(p);
            const double zone = zoneOf(a, b, tolerance);
            bool changed = false;

            for (const bool atOrigin : {true, false}) {
                BezierCurve& other = curves[q];
                const QPointF e = atOrigin ? other.getVertex(-1)
                                           : other.getVertex(other.getVertexSize() - 1);
                QPointF target;
                bool insert = false;
                if (pointSnap > distance(e, a)) {
                    target = a;
                } else if (pointSnap > distance(e, b)) {
                    target = b;
                } else if (3.0 * zone > distance(e, a) + distance(e, b)) {
                    qreal t = 0;
                    const qreal d = BezierCurve::findDistance(newCurve, p, e, target, t);
                    if (!(d < tolerance))
                        continue;
                    insert = true;
                } else {
                    continue;
                }
                if (atOrigin)
                    other.setOrigin(target);
                else
                    other.setLastVertex(target);
                if (insert) {
                    newCurve.addPoint(p, target);
                    segment = segmentBox(newCurve, p);
                    reach = tolerance + segment.slack();
                }
                changed = true;
            }

            std::vector<Box>& known = segmentBoxes[size_t(q)];
            if (!changed && known.empty()) {
                for (int m = 0; m < curves.at(q).getVertexSize(); ++m)
                    known.push_back(segmentBox(curves.at(q), m));
            }
            for (int m = 0; m < curves.at(q).getVertexSize(); ++m) {
                // Up to date while nothing has changed the stroke.
                if (!segment.meets(changed ? segmentBox(curves.at(q), m) : known[size_t(m)], 0.0))
                    continue;
                QList<Intersection> crossings;
                if (!BezierCurve::findIntersection(newCurve, p, curves.at(q), m, crossings))
                    continue;
                const Intersection crossing = crossings.first();
                const QPointF x = crossing.point;
                if (distance(x, newCurve.getVertex(p - 1)) <= crossingSnap)
                    newCurve.setVertex(p - 1, x);
                else if (distance(x, newCurve.getVertex(p)) <= crossingSnap)
                    newCurve.setVertex(p, x);
                else
                    newCurve.addPoint(p, crossing.t1);
                segment = segmentBox(newCurve, p);
                reach = tolerance + segment.slack();
                if (distance(x, curves.at(q).getVertex(m - 1)) <= crossingSnap)
                    curves[q].setVertex(m - 1, x);
                else if (distance(x, curves.at(q).getVertex(m)) <= crossingSnap)
                    curves[q].setVertex(m, x);
                else
                    addPoint(q, m, crossing.t2);
                changed = true;
            }
            if (changed) {
                boxes[q] = controlBox(curves.at(q));
                grid.add(q, boxes.at(q));
                segmentBoxes[size_t(q)].clear();
            }
        }
    }

    curves.append(newCurve);
    modification();
}

void VectorImage::addPoint(int curveNumber, int segmentNumber, double t)
{
    const int c = curveNumber;
    const int k = segmentNumber;
    if (c < 0 || c >= curves.size() || k < 0 || k >= curves.at(c).getVertexSize())
        return;
    curves[c].addPoint(k, qreal(t));

    const VertexRef before(c, k - 1);
    const VertexRef added(c, k);
    const VertexRef after(c, k + 1);
    for (BezierArea& area : areas) {
        QList<VertexRef>& loop = area.vertex;
        for (VertexRef& ref : loop)
            if (ref.curveNumber == c && ref.vertexNumber >= k)
                ref.vertexNumber++;
        // An outline running along the split segment, either way, passes
        // through the new point too.
        for (int i = 1; i < loop.size(); ++i) {
            if (loop.at(i) == after && loop.at(i - 1) == before)
                loop.insert(i, added);
            if (loop.at(i) == before && loop.at(i - 1) == after)
                loop.insert(i, added);
        }
    }
}

void VectorImage::removeCurveAt(int curveNumber)
{
    if (curveNumber < 0 || curveNumber >= curves.size())
        return;
    QList<bool> drop;
    drop.reserve(curves.size());
    for (int i = 0; i < curves.size(); ++i)
        drop.append(i == curveNumber);
    removeCurves(drop, false);
}

// ---------------------------------------------------------------------------
// Painting

void VectorImage::paintImage(QPainter& painter, bool simplified, bool showThinCurves,
                             double opacity, bool antialiasing, int gradients)
{
    painter.setRenderHint(QPainter::Antialiasing, antialiasing);
    painter.setClipping(false);
    painter.setOpacity(1.0);

    // The device in document units. Not rounded to whole units: at high zoom
    // that would clip away the last pixel columns and rows of the device.
    QRectF visible;
    if (const QPaintDevice* device = painter.device()) {
        const QTransform toDocument = painter.worldTransform().inverted();
        visible = toDocument.mapRect(QRectF(0, 0, device->width(), device->height()));
    }
    const Viewport viewport(painter.worldTransform(), visible);

    if (!simplified) {
        for (int i = 0; i < areas.size(); ++i) {
            BezierArea& area = areas[i];
            // A stale reference (the lists are public) is left out of the
            // outline, and such an area gets a plain fill only.
            const bool intact = hasOnlyValidRefs(area);
            rebuildOutline(area, !intact);
            // The banded painter leaves its pen behind for the hatch of the
            // next selected area, so in that mode every area is painted.
            if (gradients != 2
                && !viewport.mayShowArea(*this, area, intact, painter.pen().widthF()))
                continue;
            const QColor colour = getColour(area.getColourNumber());
            if (intact && gradients == 2) {
                Gradient::paint3(painter, this, i, gradients);
            } else if (intact && gradients > 2) {
                Gradient::paint5(painter, this, i, gradients);
            } else {
                painter.setClipRect(visible);
                painter.setClipping(true);
                painter.fillPath(area.path, QBrush(colour));
            }
            if (area.isSelected()) {
                painter.save();
                const QTransform world = painter.worldTransform();
                painter.setWorldMatrixEnabled(false);
                painter.setBrush(QBrush(
                    QColor(255 - colour.red(), 255 - colour.green(), 255 - colour.blue()),
                    Qt::Dense6Pattern));
                painter.drawPath(world.map(area.path));
                painter.restore();
                painter.setWorldMatrixEnabled(true);
            }
            painter.setRenderHint(QPainter::Antialiasing, antialiasing);
            painter.setClipping(false);
        }
    }

    painter.setClipRect(visible);
    painter.setClipping(true);
    // Every stroke leaves the painter in the same state; the last one is
    // always drawn so that the painter ends as if all had been.
    int lastDrawable = curves.size() - 1;
    while (lastDrawable >= 0 && curves.at(lastDrawable).getVertexSize() == 0)
        --lastDrawable;
    for (int i = 0; i <= lastDrawable; ++i) {
        const BezierCurve& curve = curves.at(i);
        if (curve.getVertexSize() == 0 || (i < lastDrawable && !viewport.mayShowCurve(curve)))
            continue;
        curve.drawPath(painter, object, selectionTransformation, simplified, showThinCurves,
                       opacity);
    }
    painter.setClipping(false);
}

void VectorImage::outputImage(QImage* image, QSize, const QTransform& view, bool simplified,
                              bool showThinCurves, double opacity, bool antialiasing,
                              int gradients)
{
    if (!image || image->isNull())
        return;
    image->fill(QColor(0, 0, 0, 0));
    QPainter painter(image);
    // A fresh painter's pen was cosmetic (width 0) where this drawing was
    // designed; the selection hatch outline relies on it.
    QPen pen = painter.pen();
    pen.setWidth(0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setWorldTransform(view, false);
    paintImage(painter, simplified, showThinCurves, opacity, antialiasing, gradients);
    painter.end();
}
