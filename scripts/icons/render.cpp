// Renders each SVG given on the command line to a PNG of the SVG's own size
// beside the output folder given first: render <out dir> <a.svg> ...
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: render <out dir> <svg>...\n");
        return 2;
    }
    for (int i = 2; i < args.size(); ++i) {
        QSvgRenderer svg(args.at(i));
        if (!svg.isValid()) {
            std::fprintf(stderr, "not an SVG: %s\n", qPrintable(args.at(i)));
            return 1;
        }
        QImage image(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        const QString out = args.at(1) + QLatin1Char('/') + QFileInfo(args.at(i)).completeBaseName() + QStringLiteral(".png");
        if (!image.save(out, "PNG"))
            return 1;
    }
    return 0;
}
