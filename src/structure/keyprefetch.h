#ifndef KEYPREFETCH_H
#define KEYPREFETCH_H

#include <future>
#include <memory>

#include <QHash>
#include <QImage>
#include <QString>

#include "vectorimage.h"

class BoundedPool;

// The frame files of a document being read, read on worker threads ahead of
// the layers that take them: bitmap keys decoded, vector keys parsed. A layer
// takes each file by its path, once, on the reader's thread, and does there
// all that it said and did before (so the diagnostics come in their order);
// a file nobody takes is dropped. What is held is what the document keeps
// once read, and the parsed vector files until taken.
class KeyPrefetch
{
public:
    KeyPrefetch();
    ~KeyPrefetch(); // waits for the workers
    KeyPrefetch(const KeyPrefetch&) = delete;
    KeyPrefetch& operator=(const KeyPrefetch&) = delete;

    // An empty path asks for nothing.
    void decodeBitmap(const QString& path);
    void parseVector(const QString& path);
    // True, with the result, when the path was asked for and not taken yet.
    bool takeBitmap(const QString& path, QImage* image);
    bool takeVector(const QString& path, VectorImage::ParsedFile* parsed);

private:
    std::unique_ptr<BoundedPool> pool;
    QHash<QString, std::shared_ptr<std::future<QImage>>> bitmaps;
    QHash<QString, std::shared_ptr<std::future<VectorImage::ParsedFile>>> vectors;
};

#endif
