// Renders one SVG drawing to a PNG file of the given size (a build tool).
//   loktara_icon_renderer input.svg output.png width [height]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s input.svg output.png width [height]\n", argv[0]);
        return 2;
    }
    // Must come before the QGuiApplication, which chooses its platform plugin when constructed;
    // "offscreen" needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is not a number becomes 0, which the range check below refuses.
    const int width = QByteArray(argv[3]).toInt();
    const int height = argc == 5 ? QByteArray(argv[4]).toInt() : width;
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || width <= 0 || width > 8192 || height <= 0 || height > 8192) {
        std::fprintf(stderr, "cannot render %s\n", argv[1]);
        return 1;
    }
    // At the largest size, 8192 by 8192 at 4 bytes a pixel, the image takes 256 MiB.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the drawing paints
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
