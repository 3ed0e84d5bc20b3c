// Draws the canvas backgrounds of the resource bundle (each tiles without a
// seam): render <out dir> writes dots.png, weave.jpg and grid.jpg there.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace {

// Pale dots on paper white, 24 pixels apart.
QImage dots()
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 247));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(188, 190, 198));
    painter.drawEllipse(QPointF(12, 12), 1.7, 1.7);
    return image;
}

// A basket weave of linen threads: 8 x 8 blocks, threads across in one,
// down in the next, each thread shaded round with a thin gap beside it.
QImage weave()
{
    const int block = 8;
    QImage image(4 * block, 4 * block, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(212, 203, 186));
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            const bool across = (bx + by) % 2 == 0;
            for (int t = 0; t < 2; ++t) {
                // Two threads of 3 pixels with a 1-pixel gap after each.
                const int offset = t * 4;
                QRect thread = across ? QRect(bx * block, by * block + offset, block, 3)
                                      : QRect(bx * block + offset, by * block, 3, block);
                QLinearGradient round(across ? QPointF(0, thread.top()) : QPointF(thread.left(), 0),
                                      across ? QPointF(0, thread.bottom() + 1)
                                             : QPointF(thread.right() + 1, 0));
                round.setColorAt(0, QColor(228, 220, 204));
                round.setColorAt(0.45, QColor(240, 234, 221));
                round.setColorAt(1, QColor(222, 213, 195));
                painter.fillRect(thread, round);
            }
        }
    }
    return image;
}

// Squared paper: faint lines every 16 pixels, stronger every 64.
QImage grid()
{
    const int size = 256;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int at = 0; at < size; at += 16) {
        painter.setPen(at % 64 == 0 ? QColor(176, 194, 222) : QColor(222, 230, 242));
        painter.drawLine(at, 0, at, size - 1);
        painter.drawLine(0, at, size - 1, at);
    }
    return image;
}

}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render <out dir>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool written = dots().save(out.filePath(QStringLiteral("dots.png")), "PNG")
                         && weave().save(out.filePath(QStringLiteral("weave.jpg")), "JPG", 95)
                         && grid().save(out.filePath(QStringLiteral("grid.jpg")), "JPG", 95);
    if (!written) {
        std::fprintf(stderr, "could not write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
