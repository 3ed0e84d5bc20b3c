#ifndef LAYERIMAGE_H
#define LAYERIMAGE_H

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include "layer.h"

// A layer with keys: parallel per-key lists, sorted by frame, strictly
// ascending after every public operation. Concrete layers add payload lists
// that follow the same indexing and move with their keys through swap().
class BoundedPool;

class LayerImage : public Layer
{
    Q_OBJECT

public:
    class EncodingQueue;

    explicit LayerImage(Object* object);
    ~LayerImage() override;

    int getMaxFrame() override;

    void paintTrack(QPainter& painter, TimeLineCells* cells, int x, int y, int width, int height,
                    bool selected, int frameSize) override;

    void mousePress(QMouseEvent* event, int frame) override;
    void mouseMove(QMouseEvent* event, int frame) override;
    void mouseRelease(QMouseEvent* event, int frame) override;
    void mouseDoubleClick(QMouseEvent* event, int frame) override;

    virtual QImage* getImageAtIndex(int index, QSize size, bool simplified, bool showThinLines,
                                    qreal curveOpacity, bool antialiasing, int gradients);
    virtual bool addImageAtFrame(int frame) = 0;
    virtual void removeImageAtFrame(int frame) = 0;
    virtual void setModified(int frame, bool modified);
    virtual bool saveImage(int index, QString path, int layerNumber) = 0;
    virtual QString fileName(int frame, int layerId);
    virtual void paintImages(QPainter& painter, TimeLineCells* cells, int x, int y, int width,
                             int height, bool selected, int frameSize);
    virtual void swap(int i, int j);

    int getIndexAtFrame(int frame) const;
    int getLastIndexAtFrame(int frame) const;
    int getFramePositionAt(int index) const { return framePositions.at(index); }
    void bubbleSort();
    void deselectAllFrames();
    // Writes every key's file into the folder `path`; false when any failed
    // (saveError then tells why). `keySaved(done, count)` follows each key.
    // The files come from `ahead` when it encodes this layer's keys.
    bool saveImages(QString path, int layerNumber,
                    const std::function<void(int, int)>& keySaved = std::function<void(int, int)>(),
                    EncodingQueue* ahead = nullptr);

    QList<int> framePositions;
    QList<QString> frameFilenames;
    QList<bool> frameModified;
    QList<bool> frameSelected;
    int frameClicked = -1;
    int frameOffset = 0;
    // Why the last key that could not be saved failed; empty when none did.
    QString saveError;

signals:
    void imageAdded(int frame);
    void imageAdded(int firstFrame, int frame);
    void imageRemoved(int frame);

protected:
    // A key's file content, made off the calling thread. `data` empty with
    // `error` empty: the key has no file.
    struct EncodedKey
    {
        QByteArray data;
        QString error;
        bool failed = false;
    };
    // The work of making key `index`'s file, to run on a worker thread: it
    // holds its own copies of what it reads. Layers that return none save
    // their keys one at a time with saveImage().
    virtual std::function<EncodedKey()> keyEncoder(int index) const;
    // Writes key `index`'s file from what its encoder made, as saveImage() does.
    virtual bool saveEncodedImage(int index, const QString& path, const EncodedKey& key);

public:
    // The keys of the layers a save writes, encoded on one set of worker
    // threads in the order their files are written (layer by layer, key by
    // key) and a bounded number ahead of the key being written: the files of
    // one layer are written while the next layer's keys are encoded. Layers
    // whose keys have no encoder are left out. Used on one thread.
    class EncodingQueue
    {
    public:
        explicit EncodingQueue(const QList<LayerImage*>& layers);
        ~EncodingQueue(); // waits for the workers
        EncodingQueue(const EncodingQueue&) = delete;
        EncodingQueue& operator=(const EncodingQueue&) = delete;

        bool covers(const LayerImage* layer) const;
        // Key `index` of `layer` as its encoder makes it. Keys passed over
        // are dropped; one the queue does not hold is encoded here.
        EncodedKey take(LayerImage* layer, int index);

    private:
        struct Key
        {
            LayerImage* layer;
            int index;
        };
        // Starts keys until the bound of keys encoded but not taken is reached.
        void fill();

        std::vector<Key> order;
        size_t started = 0;
        std::deque<std::pair<size_t, std::future<EncodedKey>>> inFlight;
        std::unique_ptr<BoundedPool> pool;
    };

protected:

    // Appends the per-key entries of a new key at frame; the caller has
    // appended its payload already. Then moves the key into place.
    void appendKey(int frame);
    // The index of the key at frame, which is added first when there is none.
    int keyIndexAt(int frame);
    // Removes the per-key entries of key index; the caller deletes its payload.
    void removeKeyEntries(int index);
    // The index of the key exactly at frame when it may be removed: -1 for no
    // key there and for the only key of a layer (drawing and camera layers keep one).
    int removableIndex(int frame) const;
    // Ends a removal whose payload the caller deleted: entries, order, signal.
    void finishRemoval(int index, int frame);
    // A payload by key index; null outside the list.
    template <typename T>
    static T* payloadAt(const QList<T*>& list, int index)
    {
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
    // Moves the last key to its sorted place with swap(); cheap when keys are
    // added in ascending order, as readers do.
    void sortLastKey();

    // The layer element: the attributes every layer shares and one key element
    // per key with its frame (under `frameAttribute`) and its "src" file name;
    // `keyAttributes` adds what a kind of layer writes beside them.
    QDomElement createKeyedElement(QDomDocument& doc, const QString& keyTag,
                                   const QString& frameAttribute,
                                   const std::function<void(QDomElement&, int)>& keyAttributes = {}) const;
    // The key elements of a layer element in ascending frame order (stable, so
    // of two elements on one frame the later in the file is read last and
    // wins). Elements with a frame below 1 are refused with a diagnostic.
    QList<QDomElement> keyElements(const QDomElement& element, const QString& tagName,
                                   const QString& frameAttribute = QStringLiteral("frame")) const;
    // The path of a frame or sound file that a document names: only a plain
    // file name inside the document's data folder, and not a link there (it
    // could lead anywhere), is accepted. An empty result means refused (with a
    // diagnostic).
    static QString dataFilePath(const QString& src, const QString& documentPath);
    // The path keyFilePath() gives for the key, found without a diagnostic or
    // a change to the layer (to read files ahead); empty when it gives none.
    static QString readableKeyPath(const QDomElement& key, const QString& documentPath);
    // The frame file that a key element names, to be read. When the name is
    // refused or the file is missing, the result is empty and the element's
    // frame gets an empty key unless it holds one already (a missing file
    // keeps its name).
    QString keyFilePath(const QDomElement& key, const QString& documentPath);
    // Readies the data-folder path that a key is written to: a link there is
    // removed, so the write stays inside the folder. False when that fails.
    static bool prepareKeyFile(const QString& filePath);
    // Frame file name: layer id and frame, each padded to at least 3 digits.
    static QString keyFileName(int frame, int layerId, const QString& extension);

    // The index range [first, second) of the keys whose marks, drawn `shift`
    // frames on, may fall in the columns from x to x + width.
    QPair<int, int> keysShownIn(const TimeLineCells* cells, int x, int width, int frameSize, int shift) const;

private:
    bool offsetAllowed(int offset) const;
    // The rule of dataFilePath(); a refusal leaves its diagnostic in `refusal`.
    static QString checkedDataPath(const QString& src, const QString& documentPath, QString* refusal);
};

#endif
