/*
 * Paints synthetic pictures with QPainter, taking each choice of place, size and colour from a
 * generator the caller passes by reference. The sequence of draws decides the picture, so adding
 * or moving one draw changes what follows it, and two calls on one generator give two different
 * frames. Nothing is kept between calls; the finished premultiplied image is returned by value.
 */
#ifndef BENCHFRAMES_H
#define BENCHFRAMES_H

// Frames of the two kinds artists make, for the PNG benchmarks: line art (a
// few filled shapes under antialiased ink lines on a transparent frame) and a
// painted frame (opaque, soft translucent brush dabs over a gradient).

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace benchframes {

// A 1920 x 1080 frame.
inline QImage lineArt(QRandomGenerator& random)
{
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // bounded(n) excludes n, so the centre lies at x 400 to 1499 and y 250 to 829. Shapes and
    // strokes are placed around it, which gathers the drawing in one region.
    const QPointF centre(400 + random.bounded(1100), 250 + random.bounded(580));
    for (int shape = 0; shape < 6; ++shape) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(random.generate() | 0xff000000u));
        painter.drawEllipse(centre + QPointF(random.bounded(600) - 300, random.bounded(400) - 200),
                            40 + random.bounded(160), 40 + random.bounded(160));
    }
    for (int stroke = 0; stroke < 40; ++stroke) {
        QPainterPath path(centre + QPointF(random.bounded(800) - 400, random.bounded(500) - 250));
        for (int i = 0; i < 4; ++i)
            path.quadTo(centre + QPointF(random.bounded(800) - 400, random.bounded(500) - 250),
                        centre + QPointF(random.bounded(800) - 400, random.bounded(500) - 250));
        painter.setPen(QPen(QColor(20, 20, 30), 2 + random.bounded(4), Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    return image;
}

inline QImage painted(QRandomGenerator& random, QSize size = QSize(1920, 1080))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(230, 200, 160));
    // The opaque gradient must cover the whole image first: a new QImage holds undefined pixels,
    // and the dabs only blend over what is there.
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int dab = 0; dab < 3000; ++dab) {
        const QPointF at(random.bounded(size.width()), random.bounded(size.height()));
        const qreal radius = 6 + random.bounded(60);
        QColor colour = QColor::fromHsv(random.bounded(360), 60 + random.bounded(150), 80 + random.bounded(170));
        QRadialGradient brush(at, radius);
        colour.setAlpha(40 + random.bounded(120));
        brush.setColorAt(0, colour);
        // The rim repeats the centre's colour with alpha 0, so that a dab fades out without
        // drifting towards another hue.
        colour.setAlpha(0);
        brush.setColorAt(1, colour);
        painter.setBrush(brush);
        painter.drawEllipse(at, radius, radius);
    }
    return image;
}

}

#endif
