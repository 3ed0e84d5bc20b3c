/*
 * Keeps one view transform per key and works out the view at a frame by blending the keys on
 * either side. The camera list runs parallel to the key lists of the base class, so a camera is
 * added before appendKey(), taken out before finishRemoval(), and moved in swap(). The view
 * rectangle is set apart from the keys, by the properties dialog or the file, and is centred on
 * the origin. Views are stored in the document element itself, not in frame files.
 */
#include "layercamera.h"

#include "camera.h"
#include "domxml.h"
#include "camerapropertiesdialog.h"
#include "object.h"
#include "plaindebug.h"
#include "xmlcharacters.h"

namespace {
const int defaultWidth = 640;
const int defaultHeight = 480;
// Far beyond any output size, small enough that no size sum overflows.
const int maxSide = 16384;
}

LayerCamera::LayerCamera(Object* object)
    : LayerImage(object), viewRect(centredRect(defaultWidth, defaultHeight))
{
    type = CAMERA;
    name = QStringLiteral("Camera Layer");
    addImageAtFrame(1);
}

LayerCamera::~LayerCamera()
{
    qDeleteAll(cameras);
    delete dialog;
}

QRect LayerCamera::centredRect(int width, int height)
{
    // 640 by 480 gives a corner of (-320, -240).
    return QRect(-width / 2, -height / 2, width, height);
}

Camera* LayerCamera::getCameraAtIndex(int index) const
{
    return payloadAt(cameras, index);
}

QTransform LayerCamera::getViewAtFrame(int frame) const
{
    // The index is -1 before the first key, so a is null and the first view holds; after the last
    // key b is null and the last view holds.
    const int index = getLastIndexAtFrame(frame);
    const Camera* a = getCameraAtIndex(index);
    const Camera* b = getCameraAtIndex(index + 1);
    if (!a && !b)
        return QTransform();
    if (!a)
        return b->view;
    if (!b)
        return a->view;

    const double f1 = framePositions.at(index);
    const double f2 = framePositions.at(index + 1);
    // Keys at 1 and 11 give t = 0.5 at frame 6, so dx values 0 and 100 blend to 50. The divisor is
    // at least 1 while the keys ascend and no two share a frame.
    const double t = (frame - f1) / (f2 - f1);
    const QTransform& u = a->view;
    const QTransform& v = b->view;
    auto blend = [t](double p, double q) { return (1.0 - t) * p + t * q; };
    return QTransform(blend(u.m11(), v.m11()), blend(u.m12(), v.m12()), blend(u.m21(), v.m21()),
                      blend(u.m22(), v.m22()), blend(u.dx(), v.dx()), blend(u.dy(), v.dy()));
}

bool LayerCamera::addImageAtFrame(int frame)
{
    if (getIndexAtFrame(frame) != -1)
        return false;
    // The new key keeps the view that the frame showed.
    cameras.append(new Camera(getViewAtFrame(frame)));
    // Sorts the new key into place through swap(), which moves cameras too, so the camera must be
    // at the end of its list by now.
    appendKey(frame);
    emit imageAdded(framePositions.first(), frame);
    return true;
}

void LayerCamera::removeImageAtFrame(int frame)
{
    const int index = removableIndex(frame);
    if (index == -1)
        return;
    delete cameras.takeAt(index);
    finishRemoval(index, frame);
}

void LayerCamera::loadImageAtFrame(int frame, QTransform view)
{
    const int index = keyIndexAt(frame);
    // A pointer got earlier from getCameraAtIndex() for this key is no longer valid after this.
    delete cameras.at(index);
    cameras[index] = new Camera(view);
    emit imageAdded(frame);
}

void LayerCamera::swap(int i, int j)
{
    LayerImage::swap(i, j);
    cameras.swapItemsAt(i, j);
}

// Camera keys have no files.
bool LayerCamera::saveImage(int, QString, int)
{
    return true;
}

void LayerCamera::editProperties()
{
    // Made at first use and kept for later calls, so its fields are set afresh from the layer each
    // time.
    if (!dialog)
        dialog = new CameraPropertiesDialog(name, viewRect.width(), viewRect.height());
    dialog->setName(name);
    dialog->setWidth(viewRect.width());
    dialog->setHeight(viewRect.height());
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QString oldName = name;
    const QRect oldRect = viewRect;
    name = dialog->getName();
    viewRect = centredRect(dialog->getWidth(), dialog->getHeight());
    if (object && (name != oldName || viewRect != oldRect))
        object->modification();
}

QDomElement LayerCamera::createDomElement(QDomDocument& doc)
{
    QDomElement layer = doc.createElement(QStringLiteral("layer"));
    layer.setAttribute(QStringLiteral("name"), name);
    layer.setAttribute(QStringLiteral("visibility"), visible ? 1 : 0);
    layer.setAttribute(QStringLiteral("type"), type);
    layer.setAttribute(QStringLiteral("width"), viewRect.width());
    layer.setAttribute(QStringLiteral("height"), viewRect.height());
    for (int i = 0; i < framePositions.size(); ++i) {
        const QTransform& view = cameras.at(i)->view;
        QDomElement key = doc.createElement(QStringLiteral("camera"));
        key.setAttribute(QStringLiteral("frame"), framePositions.at(i));
        setMatrixAttributes(key, view);
        layer.appendChild(key);
    }
    return layer;
}

void LayerCamera::loadDomElement(QDomElement element, QString)
{
    name = xmlCharactersOnly(element.attribute(QStringLiteral("name")));
    // The writer stores the visibility; files without it show the camera.
    visible = !element.hasAttribute(QStringLiteral("visibility"))
        || element.attribute(QStringLiteral("visibility")) == QLatin1String("1");
    type = element.attribute(QStringLiteral("type")).toInt();
    // The view rectangle drives export sizes: a size no camera can have is
    // damage and reads as the default.
    auto side = [&](const QString& attribute, int fallback) {
        bool ok = false;
        const int value = element.attribute(attribute).toInt(&ok);
        // A missing or non-numeric attribute leaves ok false, and 0 or 16385 fails the range; each
        // reads as the fallback for that side alone.
        if (ok && value >= 1 && value <= maxSide)
            return value;
        plainDebug() << QStringLiteral("Camera layer \"%1\": %2 \"%3\" out of range, read as %4.")
                            .arg(name, attribute, element.attribute(attribute), QString::number(fallback));
        return fallback;
    };
    viewRect = centredRect(side(QStringLiteral("width"), defaultWidth),
                           side(QStringLiteral("height"), defaultHeight));
    for (const QDomElement& key : keyElements(element, QStringLiteral("camera")))
        loadImageAtFrame(key.attribute(QStringLiteral("frame")).toInt(), matrixAttributes(key));
}
