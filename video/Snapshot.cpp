/*
 * Makes an image from a decoded frame, turns and mirrors it, and saves it as a PNG that carries
 * the camera, server, time and mode as text entries. The functions keep no state between calls.
 * Save reports a failure through the error text of its result, and ResultText makes the operator's
 * message from that result and a separate manifest error.
 */
#include "Snapshot.h"

#include "decoding/ColorConversion.h"
#include "decoding/TOrloFrame.h"
#include "evidence/EvidenceManifest.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QTransform>

#include <cstdint>

namespace snapshot {

QImage FromLinkFrame(const TOrloFrame& frame)
{
    // The size check comes after the checks for positive dimensions and counts in 64 bits, so that
    // the product cannot wrap: 1920 x 1080 needs 6220800 bytes. A buffer longer than needed is
    // accepted.
    if (frame.format != TOrloFrame::kBgr24 || frame.width <= 0 || frame.height <= 0 ||
        static_cast<std::uint64_t>(frame.width) * frame.height * 3 > frame.data.size())
        return QImage();
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // Source rows are packed at three bytes a pixel with no padding, while the image states its
    // own row length.
    processing::BgrToBgrx(frame.height, frame.width, frame.data.data(), frame.width * 3, image.bits(),
                          image.bytesPerLine());
    return image;
}

QString FileName(int camera, double time)
{
    const QDateTime wallClock = evidence::WallClockTime(time);
    if (!wallClock.isValid())
        return QString();
    // The time goes down to milliseconds and is written without colons, which Windows does not
    // allow in file names. The same camera and time give the same name again.
    return QString::fromLatin1("camera%1_%2.png")
        .arg(camera)
        .arg(wallClock.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz")));
}

QImage Transformed(const QImage& image, int rotate, bool mirrorH, bool mirrorV)
{
    // Brings any count of turns, negative ones too, into 0..3: -1 becomes 3 and 5 becomes 1.
    const int quarters = ((rotate % 4) + 4) % 4;
    if (quarters == 0 && !mirrorH && !mirrorV)
        return image;
    QTransform transform;
    // QTransform applies the operation added last to the points first, so the mirror is set before
    // the rotation in order to act on the picture already turned.
    if (mirrorH || mirrorV)
        transform.scale(mirrorH ? -1 : 1, mirrorV ? -1 : 1);
    if (quarters != 0)
        transform.rotate(quarters * 90.0, Qt::ZAxis);
    return image.transformed(transform, Qt::FastTransformation);
}

Saved Save(const QImage& image, const QString& folder, const Facts& facts)
{
    Saved result;
    if (image.isNull()) {
        result.error = QCoreApplication::translate("Snapshot", "нет изображения");
        return result;
    }
    const QString name = FileName(facts.camera, facts.time);
    if (name.isEmpty()) {
        result.error = QCoreApplication::translate("Snapshot", "у изображения нет времени");
        return result;
    }
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        result.error = QCoreApplication::translate("Snapshot", "не удалось создать папку %1")
                           .arg(QDir::toNativeSeparators(folder));
        return result;
    }
    const QString path = QDir(folder).absoluteFilePath(name);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so that a return
    // before that leaves an earlier file of this name untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QCoreApplication::translate("Snapshot", "нет записи в %1: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    QImageWriter writer(&file, "png");
    // The text entries must be set before write, which puts them into the file with the picture.
    writer.setText(QStringLiteral("Camera"), QString::number(facts.camera));
    writer.setText(QStringLiteral("Server"), facts.server);
    writer.setText(QStringLiteral("Time"), evidence::FormatTime(evidence::WallClockTime(facts.time)));
    writer.setText(QStringLiteral("Mode"), facts.live ? QStringLiteral("live") : QStringLiteral("archive"));
    if (!writer.write(image)) {
        result.error = QCoreApplication::translate("Snapshot", "не удалось записать %1: %2")
                           .arg(QDir::toNativeSeparators(path), writer.errorString());
        return result;
    }
    // Some write errors show up only here, so the result counts as saved only after the commit.
    if (!file.commit()) {
        result.error = QCoreApplication::translate("Snapshot", "не удалось записать %1: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    result.saved = true;
    result.path = path;
    return result;
}

QString ResultText(const Saved& saved, const QString& manifestError)
{
    if (!saved.saved)
        return QCoreApplication::translate("Snapshot", "Не удалось сохранить снимок: %1").arg(saved.error);
    // A manifest error does not undo the snapshot: the picture is on disk, and the message says it
    // is unsigned.
    if (!manifestError.isEmpty())
        return QCoreApplication::translate("Snapshot", "Снимок сохранён без подписи: %1").arg(manifestError);
    return QCoreApplication::translate("Snapshot", "Снимок сохранён: %1").arg(QDir::toNativeSeparators(saved.path));
}

} // namespace snapshot
