#include "WidgetCamWindow.h"

#include "video/processing/ColorConversion.h"

#include "utils/OleTime.h"
#include "video/IDialogCameraViewManager.h"

#include <QPainter>
#include <QTransform>

namespace {

QString StateLabel(int state)
{
    switch (state) {
    case ArchiveForward: return QString::fromUtf8("Архив вперед: ");
    case ArchiveBackward: return QString::fromUtf8("Архив назад: ");
    case ArchivePaused: return QString::fromUtf8("Архив, пауза: ");
    case ArchiveLive: return QString::fromUtf8("Живое видео: ");
    default: return QString();
    }
}

} // namespace

WidgetCamWindow::WidgetCamWindow(QWidget* parent) : QWidget(parent), m_font("Verdana", 10)
{
    connect(this, &WidgetCamWindow::SignalNewImage, this, &WidgetCamWindow::SlotOnNewImage);
}

void WidgetCamWindow::SetFrame(QImage& image, int camera, int state, double time, bool copy)
{
    {
        std::unique_lock<std::mutex> lock(m_imageLock, std::try_to_lock);
        if (!lock.owns_lock())
            return;
        m_time = time;
        m_camera = camera;
        m_state = state;
        if (copy)
            CopyBgrFrame(image);
        else
            m_image.swap(image);
    }
    emit SignalNewImage();
}

// The caller's blue-green-red pixels (wrapped as 24-bit RGB) into the
// window's own 32-bit picture, which keeps its memory from frame to frame and
// paints without another conversion.
void WidgetCamWindow::CopyBgrFrame(const QImage& image)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (m_image.size() != image.size() || m_image.format() != QImage::Format_RGB32)
        m_image = QImage(image.size(), QImage::Format_RGB32);
    if (m_image.isNull())
        return;
    processing::BgrToBgrx(image.height(), image.width(), image.constBits(), image.bytesPerLine(), m_image.bits(),
                          m_image.bytesPerLine());
#else
    m_image = image.rgbSwapped();
#endif
}

void WidgetCamWindow::SlotOnNewImage()
{
    update();
}

void WidgetCamWindow::SetTransform(int rotate, bool mirrorH, bool mirrorV)
{
    m_rotate = (rotate >= 0 && rotate <= 3) ? rotate : 0;
    m_mirrorH = mirrorH;
    m_mirrorV = mirrorV;
    update();
}

void WidgetCamWindow::SetBottomText(const QString& text, double expiry)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_bottomExpiry = expiry;
    m_bottomText = text;
}

QString WidgetCamWindow::BottomText() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_bottomExpiry > utils::OleNow() ? m_bottomText : QString();
}

double WidgetCamWindow::DisplayAspect(int width, int height, bool rot90)
{
    if (width <= 0 || height <= 0)
        return 4.0 / 3.0;
    const double r = static_cast<double>(width) / height;
    if (r - 0.01 > 16.0 / 9.0)
        return rot90 ? 0.75 : 4.0 / 3.0;
    return rot90 ? static_cast<double>(height) / width : r;
}

void WidgetCamWindow::paintEvent(QPaintEvent*)
{
    std::unique_lock<std::mutex> lock(m_imageLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    if (width() < 1 || height() < 1 || m_image.width() < 1 || m_image.height() < 1)
        return;
    const double now = utils::OleNow();

    QImage shown;
    if (m_rotate != 0 || m_mirrorH || m_mirrorV) {
        QTransform transform;
        if (m_mirrorH || m_mirrorV)
            transform.scale(m_mirrorH ? -1 : 1, m_mirrorV ? -1 : 1);
        if (m_rotate != 0)
            transform.rotate(m_rotate * 90.0, Qt::ZAxis);
        shown = m_image.transformed(transform, Qt::FastTransformation);
    }
    const QImage& image = shown.isNull() ? m_image : shown;

    const bool rot90 = m_rotate == 1 || m_rotate == 3;
    const double aspect = DisplayAspect(m_image.width(), m_image.height(), rot90);
    m_aspect = aspect;
    const int w = width(), h = height();
    const double f = static_cast<double>(w) / h;
    int left = 0, top = 0, targetWidth = w, targetHeight = h;
    if (aspect < f) {
        targetWidth = static_cast<int>(aspect * h);
        left = (w - targetWidth) / 2;
    } else if (f < aspect) {
        targetHeight = static_cast<int>(w / aspect);
        top = (h - targetHeight) / 2;
    }
    if (targetWidth <= 24 || targetHeight <= 18)
        return;

    QPainter painter(this);
    painter.drawImage(QRect(left, top, targetWidth, targetHeight), image);
    if (m_time == 0 && m_camera == 0)
        return;

    const QColor band(0, 0, 0, 120);
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    painter.drawRect(QRect(QPoint(left, top), QPoint(w - 1 - left, top + 19)));
    painter.setFont(m_font);
    painter.setPen(QPen(Qt::white, 1));
    const QRect text(QPoint(left + 10, top), QPoint(w - 11 - left, top + 19));
    if (m_camera != 0)
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Камера %1").arg(m_camera));
    if (m_time != 0 && m_state != 0)
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                         StateLabel(m_state) + QString::fromStdString(utils::FormatOleTime(m_time)));

    QString bottom;
    double expiry;
    {
        std::lock_guard<std::mutex> textLock(m_textLock);
        bottom = m_bottomText;
        expiry = m_bottomExpiry;
    }
    if (expiry > now) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(band);
        painter.drawRect(QRect(QPoint(left, top + targetHeight - 20), QPoint(w - 1 - left, top + targetHeight - 1)));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawText(
            QRect(QPoint(left + 10, top + targetHeight - 20), QPoint(w - 11 - left, top + targetHeight - 1)),
            Qt::AlignLeft | Qt::AlignVCenter, bottom);
    }
}
