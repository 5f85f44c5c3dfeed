#include "map/CameraPreview.h"

#include <QBuffer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QtTest>

#include <cstdint>
#include <vector>

namespace {

// Blue-green-red rows of one colour; with 4 bytes a pixel, 0xFF after each.
std::vector<std::uint8_t> BgrFrame(int width, int height, QColor color, int pixelBytes = 3)
{
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * pixelBytes, 0xFF);
    for (std::size_t i = 0; i < bgr.size(); i += pixelBytes) {
        bgr[i] = static_cast<std::uint8_t>(color.blue());
        bgr[i + 1] = static_cast<std::uint8_t>(color.green());
        bgr[i + 2] = static_cast<std::uint8_t>(color.red());
    }
    return bgr;
}

// The pixel formats of raw frames, and their bytes a pixel.
constexpr int kBgr24 = 3;
constexpr int kBgrx32 = 100;
int PixelBytes(int type)
{
    return type == kBgrx32 ? 4 : 3;
}

QByteArray JpegFrame(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

QImage Render(CameraPreview& preview)
{
    QImage image(300, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    preview.paint(&painter, nullptr, nullptr);
    return image;
}

bool Near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

// The middle of the thumbnail area (drawn at 5, 5).
const QPoint kThumbnailMiddle(5 + 60, 5 + 45);

} // namespace

class CameraPreviewTest : public QObject
{
    Q_OBJECT

private slots:
    // A full 24-bit frame, and a 32-bit one the link decoded at 1/8.
    void RawFrameIsReducedWithItsColoursInPlace_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QSize>("size");
        QTest::newRow("24-bit, full size") << kBgr24 << QSize(704, 576);
        QTest::newRow("32-bit, an eighth") << kBgrx32 << QSize(88, 72);
    }
    void RawFrameIsReducedWithItsColoursInPlace()
    {
        QFETCH(int, type);
        QFETCH(QSize, size);
        CameraPreview preview(4, "", "", "");
        const QColor orange(230, 120, 10);
        const auto frame = BgrFrame(size.width(), size.height(), orange, PixelBytes(type));
        preview.SetThumbnailFrame(4, 0, size.width(), size.height(), int(frame.size()), type, frame.data());
        QVERIFY(preview.HasNewFrame());
        QCOMPARE(preview.Thumbnail().size(), QSize(120, 90));
        QCOMPARE(preview.Thumbnail().pixelColor(60, 45), orange);
        QCOMPARE(Render(preview).pixelColor(kThumbnailMiddle), orange);
        // Painting takes the new frame.
        QVERIFY(!preview.HasNewFrame());
    }

    void JpegFrameIsDecodedAndAnUndecodableOneLeavesTheAreaEmpty()
    {
        CameraPreview preview(4, "", "", "");
        const QColor blue(20, 40, 200);
        const QByteArray jpeg = JpegFrame(352, 288, blue);
        const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
        preview.SetThumbnailFrame(4, 0, 352, 288, jpeg.size(), 1, bytes);
        QVERIFY(Near(Render(preview).pixelColor(kThumbnailMiddle), blue));

        QByteArray broken = jpeg.left(40);
        preview.SetThumbnailFrame(4, 0, 352, 288, broken.size(), 1,
                                  reinterpret_cast<const unsigned char*>(broken.constData()));
        QVERIFY(preview.HasNewFrame());
        QVERIFY(preview.Thumbnail().isNull());
        QVERIFY(!Near(Render(preview).pixelColor(kThumbnailMiddle), blue));

        preview.SetThumbnailFrame(4, 0, 352, 288, jpeg.size(), 1, bytes);
        QVERIFY(Near(Render(preview).pixelColor(kThumbnailMiddle), blue));
    }

    void FrameOfAnotherCameraIsKeptButNotDrawn()
    {
        CameraPreview preview(4, "", "", "");
        const QColor orange(230, 120, 10);
        const auto frame = BgrFrame(64, 48, orange);
        preview.SetThumbnailFrame(5, 0, 64, 48, int(frame.size()), 3, frame.data());
        QVERIFY(preview.HasNewFrame());
        QVERIFY(!preview.Thumbnail().isNull());
        QVERIFY(!Near(Render(preview).pixelColor(kThumbnailMiddle), orange));
    }

    void FramesThatCannotBeShownChangeNothing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("withData");
        QTest::addColumn<int>("type");
        QTest::newRow("no width") << 0 << 48 << 64 * 48 * 3 << true << kBgr24;
        QTest::newRow("no height") << 64 << 0 << 64 * 48 * 3 << true << kBgr24;
        QTest::newRow("no bytes") << 64 << 48 << 0 << true << kBgr24;
        QTest::newRow("no data") << 64 << 48 << 64 * 48 * 3 << false << kBgr24;
        // Fewer bytes than the announced picture: never read past them.
        QTest::newRow("short frame") << 64 << 48 << 64 * 48 * 3 - 1 << true << kBgr24;
        QTest::newRow("short 32-bit frame") << 64 << 48 << 64 * 48 * 4 - 1 << true << kBgrx32;
        QTest::newRow("negative width") << -64 << 48 << 64 * 48 * 3 << true << kBgr24;
    }
    void FramesThatCannotBeShownChangeNothing()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(bool, withData);
        QFETCH(int, type);
        CameraPreview preview(4, "", "", "");
        const QColor orange(230, 120, 10);
        const auto good = BgrFrame(64, 48, orange);
        preview.SetThumbnailFrame(4, 0, 64, 48, int(good.size()), 3, good.data());
        Render(preview);
        QVERIFY(!preview.HasNewFrame());

        const auto frame = BgrFrame(64, 48, Qt::black, PixelBytes(type));
        preview.SetThumbnailFrame(4, 0, width, height, size, type, withData ? frame.data() : nullptr);
        QVERIFY(!preview.HasNewFrame());
        QCOMPARE(preview.Thumbnail().pixelColor(60, 45), orange);
    }

    void TextsForThisCameraAreAppliedQueuedAndOthersIgnored()
    {
        CameraPreview preview(4, "", "", "");
        preview.ShowNameLine(4, "10.0.0.5:5001");
        preview.ShowServerLine(4, "Въезд");
        // Queued: nothing changes inside the call.
        QCOMPARE(preview.NameLine(), QString());
        QTRY_COMPARE(preview.NameLine(), QString("10.0.0.5:5001"));
        QTRY_COMPARE(preview.ServerLine(), QString("Въезд"));

        preview.ShowNameLine(5, "other");
        preview.ShowServerLine(5, "other");
        preview.ShowNameLine(4, "last");
        QTRY_COMPARE(preview.NameLine(), QString("last"));
        QCOMPARE(preview.ServerLine(), QString("Въезд"));
    }

    void NewFrameIsRepaintedOnTheTimer()
    {
        QGraphicsScene scene;
        QGraphicsView view(&scene);
        auto* preview = new CameraPreview(4, "", "", "");
        scene.addItem(preview);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto frame = BgrFrame(64, 48, Qt::red);
        preview->SetThumbnailFrame(4, 0, 64, 48, int(frame.size()), 3, frame.data());
        QVERIFY(preview->HasNewFrame());
        // The timer asks for the repaint, and the paint takes the frame.
        QTRY_VERIFY(!preview->HasNewFrame());
    }
};

QTEST_MAIN(CameraPreviewTest)
#include "CameraPreviewTest.moc"
