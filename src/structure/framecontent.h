#ifndef FRAMECONTENT_H
#define FRAMECONTENT_H

#include <memory>
#include <vector>

class BitmapImage;
class Object;
class QPainter;
class VectorImage;

// What one frame of a document shows, in layer order (the key each visible
// bitmap and vector layer holds there), copied out so that a worker thread
// can paint it while the document stays with its own thread. The copies
// share pixels and curves with the document (Qt's implicit sharing) until
// painting writes to them, which then touches only the copy. Painting gives
// the pixels Object::paintImage gives for that frame.
class FrameContent
{
public:
    FrameContent(const Object& object, int frame);
    ~FrameContent();
    FrameContent(const FrameContent&) = delete;
    FrameContent& operator=(const FrameContent&) = delete;

    void paint(QPainter& painter, bool background, double curveOpacity, bool antialiasing, int gradients);

    // The painter's state every composite starts from, and the white
    // background when asked for; shared with Object::paintImage.
    static void begin(QPainter& painter, bool background);

private:
    struct Key
    {
        std::unique_ptr<BitmapImage> bitmap;
        std::unique_ptr<VectorImage> vector;
    };
    // One entry per visible layer; a layer without a key there has neither.
    std::vector<Key> keys;
};

#endif
