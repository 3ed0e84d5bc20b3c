/*
 * Manages a layer's keys: parallel lists hold each key's frame, selection, file name and modified
 * flag, sorted by frame so that lookups are binary searches. Derived classes add a payload list
 * and keep it in step through the virtual swap(), which the sorting methods call. A press, move
 * and release select keys and shift them by frameOffset, which painting shows before the release
 * applies it. Saving writes keys in order on the calling thread while EncodingQueue encodes ahead
 * on workers. Reading filters and sorts the key elements and checks each file name before use.
 */
#include "layerimage.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <future>
#include <memory>
#include <numeric>
#include <vector>

#include "boundedpool.h"
#include "object.h"
#include "plaindebug.h"
#include "timelinecells.h"

LayerImage::LayerImage(Object* object) : Layer(object)
{
}

LayerImage::~LayerImage() = default;

int LayerImage::getMaxFrame()
{
    return framePositions.isEmpty() ? -1 : framePositions.last();
}

// The band of the current layer; other rows are the lighter (c + 400) / 3.
static QColor trackColour(int type, bool selected)
{
    QColor colour;
    switch (type) {
    case Layer::VECTOR:
        colour = QColor(100, 205, 150);
        break;
    case Layer::SOUND:
        colour = QColor(245, 130, 130);
        break;
    case Layer::CAMERA:
        colour = QColor(100, 128, 140);
        break;
    default:
        colour = QColor(130, 130, 245);
        break;
    }
    if (selected)
        return colour;
    // The unselected vector band, for one, comes out as (166, 201, 183).
    return QColor((colour.red() + 400) / 3, (colour.green() + 400) / 3, (colour.blue() + 400) / 3);
}

void LayerImage::paintTrack(QPainter& painter, TimeLineCells* cells, int x, int y, int width, int height,
                            bool selected, int frameSize)
{
    painter.setFont(rowFont(height));
    painter.setPen(rowPen(QColor(100, 100, 100)));
    if (!visible) {
        drawRowRect(painter, QRect(x, y - 1, width, height), QColor(Qt::gray));
        return;
    }
    drawRowRect(painter, QRect(x, y - 1, width, height), trackColour(type, selected));
    paintImages(painter, cells, x, y, width, height, selected, frameSize);
    if (selected)
        paintSelection(painter, x, y, width, height);
}

QPair<int, int> LayerImage::keysShownIn(const TimeLineCells* cells, int x, int width, int frameSize,
                                        int shift) const
{
    // Frame f's mark lies between getFrameX(f) - frameSize and getFrameX(f).
    const int origin = cells->getFrameX(0);
    // With origin 0, frameSize 12, x = 0 and width = 120, first is -1 and last is 11 before the
    // shift; keys 1, 5 and 20 give {0, 2}, the end being exclusive. The extra frame on either side
    // makes up for integer division and for marks that stand left of their getFrameX(). A shift of
    // 3 looks for keys -4 to 8, which show at -1 to 11. frameSize must not be 0.
    const int first = (x - origin) / frameSize - 1 - shift;
    const int last = (x + width - origin) / frameSize + 1 - shift;
    const auto begin = std::lower_bound(framePositions.cbegin(), framePositions.cend(), first);
    const auto end = std::upper_bound(begin, framePositions.cend(), last);
    return {int(begin - framePositions.cbegin()), int(end - framePositions.cbegin())};
}

namespace {

// One key mark as the painter draws it over the band, to be copied: stroking
// each mark's outline is what made long rows slow, and the copy is the same
// pixels (the rectangle has integer corners and nothing else lies under it).
struct MarkSprites
{
    struct Entry
    {
        QRgb band;
        QRgb brush;
        int width;
        int height;
        QImage image;
    };

    const QImage& get(const QColor& band, const QColor& brush, int width, int height, const QPen& pen)
    {
        // The pen is not compared, so callers must pass the same one each time, as paintImages()
        // does. The reference returned holds until the next call, which may erase or move entries.
        for (const Entry& entry : entries) {
            if (entry.band == band.rgba() && entry.brush == brush.rgba() && entry.width == width && entry.height == height)
                return entry.image;
        }
        // The oldest of 16 sprites makes room, which bounds the cache as colours and row sizes
        // change.
        if (entries.size() >= 16)
            entries.erase(entries.begin());
        // One pixel larger each way, as the outline of drawRect() reaches x = width and y =
        // height. The band colour goes under a translucent brush, so the sprite itself can be
        // opaque.
        QImage image(width + 1, height + 1, QImage::Format_RGB32);
        image.fill(band);
        QPainter painter(&image);
        painter.setPen(pen);
        painter.setBrush(brush);
        painter.drawRect(0, 0, width, height);
        painter.end();
        entries.push_back({band.rgba(), brush.rgba(), width, height, image});
        return entries.back().image;
    }

    std::vector<Entry> entries;
};

}

// Marks of keys outside the row's columns would be clipped away: only the keys
// in view are drawn, so a long layer costs what its visible part does. Marks
// never overlap (no two keys share a frame, also while dragged), so the order
// in which they are drawn does not show.
void LayerImage::paintImages(QPainter& painter, TimeLineCells* cells, int x, int y, int width, int height,
                             bool selected, int frameSize)
{
    // keysShownIn() dereferences cells and divides by frameSize.
    if (!cells || frameSize < 1)
        return;
    const QPen keyPen = rowPen(QColor(40, 40, 40));
    painter.setPen(keyPen);
    const QColor selectedBrush(60, 60, 60);
    const QColor modifiedBrush(255, 125, 125, 125);
    const QColor plainBrush = selected ? QColor(125, 125, 125) : QColor(125, 125, 125, 125);
    const int markWidth = frameSize - 2;
    const int markHeight = height - 4;
    // Shared by all layers and kept between calls without a lock, so tracks have to be painted on
    // one thread.
    static MarkSprites sprites;
    const bool copy = markWidth > 0 && markHeight > 0 && paintsWholePixels(painter);
    const QColor band = trackColour(type, selected);
    auto mark = [&](int frame, const QColor& brush) {
        // For frameSize 12 the mark is 10 wide and its outline runs from getFrameX(frame) - 10 to
        // getFrameX(frame). With frames 12 pixels apart the next mark starts 2 pixels further on,
        // which leaves one pixel of band between them.
        const int left = cells->getFrameX(frame) - frameSize + 2;
        if (copy) {
            painter.drawImage(QPoint(left, y + 1), sprites.get(band, brush, markWidth, markHeight, keyPen));
        } else {
            painter.setBrush(brush);
            painter.drawRect(left, y + 1, markWidth, markHeight);
        }
    };

    const QPair<int, int> inPlace = keysShownIn(cells, x, width, frameSize, 0);
    for (int i = inPlace.first; i < inPlace.second; ++i) {
        if (frameSelected.at(i)) {
            if (frameOffset == 0)
                mark(framePositions.at(i), selectedBrush);
        } else {
            mark(framePositions.at(i), frameModified.at(i) ? modifiedBrush : plainBrush);
        }
    }
    if (frameOffset == 0)
        return;
    // Dragged keys show at their frame plus the drag offset.
    const QPair<int, int> dragged = keysShownIn(cells, x, width, frameSize, frameOffset);
    for (int i = dragged.first; i < dragged.second; ++i) {
        if (frameSelected.at(i))
            mark(framePositions.at(i) + frameOffset, selectedBrush);
    }
}

QImage* LayerImage::getImageAtIndex(int, QSize, bool, bool, qreal, bool, int)
{
    return nullptr;
}

QString LayerImage::fileName(int, int)
{
    return QString();
}

int LayerImage::getIndexAtFrame(int frame) const
{
    const auto it = std::lower_bound(framePositions.cbegin(), framePositions.cend(), frame);
    if (it == framePositions.cend() || *it != frame)
        return -1;
    return int(it - framePositions.cbegin());
}

int LayerImage::getLastIndexAtFrame(int frame) const
{
    // The key in force at a frame is the last one at or before it: with keys 1, 5 and 9, frame 6
    // gives index 1, frame 20 gives 2 and frame 0 gives -1.
    const auto it = std::upper_bound(framePositions.cbegin(), framePositions.cend(), frame);
    return int(it - framePositions.cbegin()) - 1;
}

void LayerImage::swap(int i, int j)
{
    // An override has to call this and swap the same two items of its own list, or payloads end up
    // under the wrong frames.
    framePositions.swapItemsAt(i, j);
    frameSelected.swapItemsAt(i, j);
    frameFilenames.swapItemsAt(i, j);
    frameModified.swapItemsAt(i, j);
}

// Restores ascending frame order through the virtual swap() so that every
// payload list moves with its key. Keys on equal frames keep their order.
// Sorted lists cost one pass; otherwise the stable order is computed once and
// applied with at most n - 1 swaps.
void LayerImage::bubbleSort()
{
    const int n = framePositions.size();
    int firstUnsorted = 1;
    while (firstUnsorted < n && framePositions.at(firstUnsorted - 1) <= framePositions.at(firstUnsorted))
        ++firstUnsorted;
    if (firstUnsorted >= n)
        return;

    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return framePositions.at(a) < framePositions.at(b); });

    // at[p]: original key now at position p; where[k]: position of original key k.
    std::vector<int> at(order.size()), where(order.size());
    std::iota(at.begin(), at.end(), 0);
    std::iota(where.begin(), where.end(), 0);
    // Frames 5, 9, 1 give order 2, 0, 1. At i = 0 key 2 is at p = 2 and the swap makes 1, 9, 5; at
    // i = 1 key 0 is found at 2 and the swap makes 1, 5, 9. The two maps are needed because a swap
    // also moves a key that is still to be placed.
    for (int i = 0; i < n; ++i) {
        const int key = order[size_t(i)];
        const int p = where[size_t(key)];
        if (p == i)
            continue;
        swap(i, p);
        const int displaced = at[size_t(i)];
        at[size_t(p)] = displaced;
        where[size_t(displaced)] = p;
        at[size_t(i)] = key;
        where[size_t(key)] = i;
    }
}

void LayerImage::sortLastKey()
{
    int index = framePositions.size() - 1;
    if (index <= 0)
        return;
    const int frame = framePositions.at(index);
    // Counts on the keys before the last being sorted. Frames 1, 5, 9, 3 give target 1; two
    // neighbour swaps take 3 past 9 and 5 and keep those two in order, which one direct swap would
    // not.
    const int target = int(std::upper_bound(framePositions.cbegin(), framePositions.cend() - 1, frame)
                           - framePositions.cbegin());
    for (; index > target; --index)
        swap(index - 1, index);
}

// Sorting calls the virtual swap(), so a derived class appends its payload before it calls this,
// as LayerBitmap and LayerCamera do.
void LayerImage::appendKey(int frame)
{
    framePositions.append(frame);
    frameSelected.append(false);
    frameFilenames.append(QString());
    frameModified.append(false);
    sortLastKey();
}

int LayerImage::keyIndexAt(int frame)
{
    if (getIndexAtFrame(frame) == -1)
        addImageAtFrame(frame);
    return getIndexAtFrame(frame);
}

void LayerImage::removeKeyEntries(int index)
{
    framePositions.removeAt(index);
    frameSelected.removeAt(index);
    frameFilenames.removeAt(index);
    frameModified.removeAt(index);
}

int LayerImage::removableIndex(int frame) const
{
    // A sole remaining key stays: it gives -1, the same answer as a frame without a key.
    return framePositions.size() == 1 ? -1 : getIndexAtFrame(frame);
}

void LayerImage::finishRemoval(int index, int frame)
{
    // The caller has already taken out its payload, so the lists are of equal length again before
    // bubbleSort() may swap items and before the signal goes out.
    removeKeyEntries(index);
    bubbleSort();
    emit imageRemoved(frame);
}

void LayerImage::deselectAllFrames()
{
    std::fill(frameSelected.begin(), frameSelected.end(), false);
}

void LayerImage::setModified(int frame, bool modified)
{
    // Marks the key in force at the frame, which may start earlier: with keys 1 and 10, frame 7
    // marks key 1.
    const int index = getLastIndexAtFrame(frame);
    if (index == -1)
        return;
    frameModified[index] = modified;
    if (object)
        object->modification();
}

std::function<LayerImage::EncodedKey()> LayerImage::keyEncoder(int) const
{
    // An empty function means the layer does not encode ahead; EncodingQueue then leaves it out
    // and saveImages() calls saveImage().
    return {};
}

bool LayerImage::saveEncodedImage(int index, const QString& path, const EncodedKey&)
{
    return saveImage(index, path, 0);
}

LayerImage::EncodingQueue::EncodingQueue(const QList<LayerImage*>& layers)
{
    for (LayerImage* layer : layers) {
        const int count = layer->framePositions.size();
        // Key 0 is asked on behalf of the whole layer, so a layer has to give an encoder for each
        // of its keys or for none.
        if (count == 0 || !layer->keyEncoder(0))
            continue;
        for (int i = 0; i < count; ++i)
            order.push_back({layer, i});
    }
    if (!order.empty()) {
        pool = std::make_unique<BoundedPool>();
        fill();
    }
}

LayerImage::EncodingQueue::~EncodingQueue()
{
    inFlight.clear();
    pool.reset();
}

bool LayerImage::EncodingQueue::covers(const LayerImage* layer) const
{
    return std::any_of(order.cbegin(), order.cend(), [layer](const Key& key) { return key.layer == layer; });
}

void LayerImage::EncodingQueue::fill()
{
    // Encoded files waiting to be written stay within the pool's bound, so
    // starting one never waits for room.
    while (started < order.size() && int(inFlight.size()) < pool->pending()) {
        const Key& key = order[started];
        // keyEncoder() runs here, on the calling thread; just the function it returns goes to a
        // worker, so that function must carry its own data, as the image copy in LayerBitmap does.
        auto task = std::make_shared<std::packaged_task<EncodedKey()>>(key.layer->keyEncoder(key.index));
        inFlight.emplace_back(started, task->get_future());
        ++started;
        pool->start([task] { (*task)(); });
    }
}

LayerImage::EncodedKey LayerImage::EncodingQueue::take(LayerImage* layer, int index)
{
    auto wanted = [&](size_t position) {
        return order[position].layer == layer && order[position].index == index;
    };
    // Keys the caller passed over are dropped on the way.
    size_t position = inFlight.empty() ? started : inFlight.front().first;
    while (position < order.size() && !wanted(position))
        ++position;
    // A key behind the queue's front, or of a layer it does not hold, is encoded on this thread.
    if (position == order.size())
        return layer->keyEncoder(index)();
    // Positions in flight run without gaps up to started. Say 0 and 1 are in flight and 1 is
    // wanted: 0 is dropped and 1 becomes the front. If 3 is wanted, both are dropped and started
    // moves to 3, so the first task that fill() starts is the wanted one.
    while (!inFlight.empty() && inFlight.front().first < position)
        inFlight.pop_front();
    if (inFlight.empty())
        started = std::max(started, position);
    fill();
    EncodedKey key = inFlight.front().second.get();
    inFlight.pop_front();
    // Fills the place just freed, so workers go on while the caller writes this file.
    fill();
    return key;
}

// Keys are encoded ahead on worker threads, a bounded number at a time, while
// their files are written here in key order: the files, the diagnostics and
// the result are those of writing them one by one.
bool LayerImage::saveImages(QString path, int layerNumber, const std::function<void(int, int)>& keySaved,
                            EncodingQueue* ahead)
{
    saveError.clear();
    const QString number = QString::number(layerNumber);
    plainDebug() << QStringLiteral("Saving images of layer n. ") + number;
    const int count = framePositions.size();
    std::unique_ptr<EncodingQueue> own;
    // A queue made for several layers is used if it holds this one; else the layer gets its own,
    // which stays empty when it has no encoder.
    if (!ahead || !ahead->covers(this)) {
        own = std::make_unique<EncodingQueue>(QList<LayerImage*>{this});
        ahead = own.get();
    }
    const bool encoded = ahead->covers(this);

    bool ok = true;
    for (int i = 0; i < count; ++i) {
        plainDebug() << QStringLiteral("Trying to save ") + frameFilenames.at(i)
                            + QStringLiteral(" of layer n. ") + number;
        // Keep writing the other keys; the caller learns that one failed.
        const bool saved = encoded ? saveEncodedImage(i, path, ahead->take(this, i))
                                   : saveImage(i, path, layerNumber);
        if (!saved)
            ok = false;
        if (keySaved)
            keySaved(i + 1, count);
    }
    plainDebug() << QStringLiteral("Layer ") + number + QStringLiteral("done");
    return ok;
}

void LayerImage::mousePress(QMouseEvent* event, int frame)
{
    // A drag offset left over from an earlier drag must never move keys.
    frameOffset = 0;
    frameClicked = frame;
    const int index = getIndexAtFrame(frame);
    if (index == -1) {
        deselectAllFrames();
        return;
    }
    // A plain press on an unselected key starts a new selection. Shift adds to the old one, and a
    // press on a selected key keeps the group, so that it can be dragged together; the right
    // button keeps it as well.
    if (!(event->modifiers() == Qt::ShiftModifier || frameSelected.at(index)
          || event->buttons() == Qt::RightButton))
        deselectAllFrames();
    frameSelected[index] = true;
    if (event->modifiers() == Qt::AltModifier) {
        for (int i = index; i < frameSelected.size(); ++i)
            frameSelected[i] = true;
    }
}

bool LayerImage::offsetAllowed(int offset) const
{
    // Unselected frames are ascending: a binary search tells whether one is hit.
    QList<int> unselected;
    for (int i = 0; i < framePositions.size(); ++i) {
        if (!frameSelected.at(i))
            unselected.append(framePositions.at(i));
    }
    for (int i = 0; i < framePositions.size(); ++i) {
        if (!frameSelected.at(i))
            continue;
        // Take keys 1, 5 and 6 with 5 and 6 selected: +1 is allowed, as 5 lands on 6 but 6 moves
        // too; -4 hits key 1 and -5 would go to frame 0, so both are refused.
        const int moved = framePositions.at(i) + offset;
        if (moved < 1 || std::binary_search(unselected.cbegin(), unselected.cend(), moved))
            return false;
    }
    return true;
}

void LayerImage::mouseMove(QMouseEvent*, int frame)
{
    // Measured from the press, not from the last move; a refused offset puts the marks back at
    // their old frames until the pointer reaches an allowed one.
    frameOffset = frame - frameClicked;
    if (!offsetAllowed(frameOffset))
        frameOffset = 0;
}

void LayerImage::mouseRelease(QMouseEvent*, int)
{
    // The offset is checked again: the keys may have changed since the last move.
    if (frameOffset != 0 && offsetAllowed(frameOffset)) {
        for (int i = 0; i < framePositions.size(); ++i) {
            if (!frameSelected.at(i))
                continue;
            const int old = framePositions.at(i);
            framePositions[i] = old + frameOffset;
            emit imageRemoved(old);
            emit imageAdded(old + frameOffset);
            if (object)
                object->modification();
        }
    }
    bubbleSort();
    frameOffset = 0;
}

void LayerImage::mouseDoubleClick(QMouseEvent*, int frame)
{
    const int index = getIndexAtFrame(frame);
    if (index == -1)
        return;
    for (int i = index; i < frameSelected.size(); ++i)
        frameSelected[i] = true;
}

QDomElement LayerImage::createKeyedElement(QDomDocument& doc, const QString& keyTag,
                                           const QString& frameAttribute,
                                           const std::function<void(QDomElement&, int)>& keyAttributes) const
{
    QDomElement layer = doc.createElement(QStringLiteral("layer"));
    writeCommonAttributes(layer);
    for (int i = 0; i < framePositions.size(); ++i) {
        QDomElement key = doc.createElement(keyTag);
        key.setAttribute(frameAttribute, framePositions.at(i));
        // LayerBitmap sets these names while saving, so the element has to be made after
        // saveImages() for src to match the files.
        key.setAttribute(QStringLiteral("src"), frameFilenames.at(i));
        if (keyAttributes)
            keyAttributes(key, i);
        layer.appendChild(key);
    }
    return layer;
}

QList<QDomElement> LayerImage::keyElements(const QDomElement& element, const QString& tagName,
                                           const QString& frameAttribute) const
{
    std::vector<std::pair<int, QDomElement>> keys;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement key = node.toElement();
        if (key.isNull() || key.tagName() != tagName)
            continue;
        const int frame = key.attribute(frameAttribute).toInt();
        if (frame < 1) {
            plainDebug() << QStringLiteral("Key of layer \"%1\" at frame %2 refused: frames start at 1.")
                                .arg(name).arg(frame);
            continue;
        }
        keys.emplace_back(frame, key);
    }
    // Stable, so that equal frames stay in file order and the last can win: frames 5, 1, 5 become
    // 1, 5, 5 and the first of the two 5s is dropped.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QDomElement> sorted;
    sorted.reserve(int(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        // A frame holds one key and the last one in the file wins; loading
        // them all would pile every copy into one vector frame.
        if (i + 1 < keys.size() && keys[i + 1].first == keys[i].first) {
            plainDebug() << QStringLiteral("Key of layer \"%1\" at frame %2 refused: a later key has the same frame.")
                                .arg(name).arg(keys[i].first);
            continue;
        }
        sorted.append(keys[i].second);
    }
    return sorted;
}

QString LayerImage::checkedDataPath(const QString& src, const QString& documentPath, QString* refusal)
{
    // The name must be a single path component: "003.001.png" passes, while "a/b.png", ".." or an
    // empty text is refused. Both kinds of slash are tested on each platform.
    const bool plainName = !src.isEmpty() && src != QLatin1String(".") && src != QLatin1String("..")
        && !src.contains(QLatin1Char('/')) && !src.contains(QLatin1Char('\\'))
        && !src.contains(QChar(0)) && QFileInfo(src).fileName() == src;
    if (!plainName) {
        *refusal = QStringLiteral("File \"%1\" refused: only a file name inside the data folder is read.")
                       .arg(src);
        return QString();
    }
    const QString path = documentPath + QStringLiteral(".data/") + src;
    if (QFileInfo(path).isSymLink()) {
        *refusal = QStringLiteral("File \"%1\" refused: it is a link.").arg(src);
        return QString();
    }
    return path;
}

QString LayerImage::dataFilePath(const QString& src, const QString& documentPath)
{
    QString refusal;
    const QString path = checkedDataPath(src, documentPath, &refusal);
    if (path.isEmpty())
        plainDebug() << refusal;
    return path;
}

QString LayerImage::readableKeyPath(const QDomElement& key, const QString& documentPath)
{
    // The refusal is dropped here, as keyFilePath() reports it when the key is loaded; no key is
    // created either.
    QString refusal;
    const QString path = checkedDataPath(key.attribute(QStringLiteral("src")), documentPath, &refusal);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

QString LayerImage::keyFilePath(const QDomElement& key, const QString& documentPath)
{
    const QString src = key.attribute(QStringLiteral("src"));
    const QString path = dataFilePath(src, documentPath);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    const int frame = key.attribute(QStringLiteral("frame")).toInt();
    // A refused or missing file still leaves a key at the frame. For a missing one the name is
    // kept, for a refused one it is not taken over.
    const int index = keyIndexAt(frame);
    if (!path.isEmpty()) {
        // Empty keys are saved without a file.
        plainDebug() << QStringLiteral("Frame file \"%1\" not found: the key at frame %2 of layer \"%3\" is empty.")
                            .arg(src).arg(frame).arg(name);
        frameFilenames[index] = src;
    }
    return QString();
}

bool LayerImage::prepareKeyFile(const QString& filePath)
{
    if (!QFileInfo(filePath).isSymLink())
        return true;
    // Never write through a link: it could lead outside the data folder.
    return QFile::remove(filePath);
}

QString LayerImage::keyFileName(int frame, int layerId, const QString& extension)
{
    // Frame 12 of layer 3 gives "003.012" and the extension. Three digits are the least, not the
    // most: frame 1200 gives "003.1200".
    const QChar zero(QLatin1Char('0'));
    return QStringLiteral("%1.%2.%3")
        .arg(layerId, 3, 10, zero)
        .arg(frame, 3, 10, zero)
        .arg(extension);
}
