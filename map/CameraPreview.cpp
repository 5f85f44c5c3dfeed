/*
 * Hands frames and texts from other threads to the painting code by two routes. A frame is reduced
 * in the delivering thread and stored under a mutex together with a flag; the timer slot sees the
 * flag and asks for a repaint, and paint draws the picture and lowers the flag. Texts do not use
 * the mutex: they are queued to the card's own thread, where paint reads them.
 */
#include "CameraPreview.h"

#include "decoding/TOrloFrame.h"

#include <QPainter>
#include <QTimer>

#include <cstdint>

namespace {

constexpr QRectF kCardRect(0, 0, 300, 100);

// The aspect ratio is not kept: a 1920 x 1080 frame is squeezed into 120 x 90, so the picture
// always fills its place on the card.
QImage Reduced(const QImage& image)
{
    return image.scaled(CameraPreview::kThumbnailWidth, CameraPreview::kThumbnailHeight, Qt::IgnoreAspectRatio,
                        Qt::FastTransformation);
}

} // namespace

CameraPreview::CameraPreview(int camera, const QString& nameLine, const QString& info, const QString& serverLine,
                             QGraphicsItem* parent)
    : QGraphicsItem(parent), m_camera(camera), m_title(tr("Камера %1").arg(camera)), m_nameLine(nameLine),
      m_serverLine(serverLine), m_info(info), m_titleFont("Verdana", 12), m_nameFont("Verdana", 10),
      m_serverFont("Verdana", 10), m_infoFont("Verdana", 8), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &CameraPreview::SlotOnTimerUpdateThumbnail);
    m_timer->start(kRepaintIntervalMs);
}

CameraPreview::~CameraPreview()
{
    // The timer is a child object, deleted by the QObject base after this body has run.
    disconnect(m_timer, &QTimer::timeout, this, &CameraPreview::SlotOnTimerUpdateThumbnail);
    ClearThumbnail();
}

QString CameraPreview::NameLine() const
{
    return m_nameLine;
}

QString CameraPreview::ServerLine() const
{
    return m_serverLine;
}

QImage CameraPreview::Thumbnail() const
{
    std::lock_guard<std::mutex> lock(m_thumbnailLock);
    // A deep copy made under the lock, so the caller's image shares no pixels with the one a
    // delivering thread may replace.
    return m_thumbnail.copy();
}

bool CameraPreview::HasNewFrame() const
{
    std::lock_guard<std::mutex> lock(m_thumbnailLock);
    return m_newFrame;
}

void CameraPreview::SetThumbnailFrame(int camera, double, int width, int height, int size, int type,
                                      const unsigned char* data)
{
    std::lock_guard<std::mutex> lock(m_thumbnailLock);
    // A rejected frame leaves the earlier thumbnail and the flag as they were.
    if (size <= 0 || !data || width <= 0 || height <= 0)
        return;
    if (type == TOrloFrame::kBgr24 || type == TOrloFrame::kBgrx32) {
        // Rows of width x 3 (or 4) bytes: a frame shorter than its announced
        // picture is not read past its end.
        const int pixelBytes = type == TOrloFrame::kBgr24 ? 3 : 4;
        // Counted in 64 bits, since a huge announced width would overflow an int. A 640 x 480
        // picture of 3-byte pixels has lines of 1920 bytes and needs 921600 in all. The line
        // length is also passed to QImage, which would otherwise assume lines padded to 4 bytes.
        const std::int64_t line = static_cast<std::int64_t>(width) * pixelBytes;
        if (line > INT32_MAX || line * height > size)
            return;
        if (type == TOrloFrame::kBgr24) {
            // Read as red-green-blue rows, reduced, then red and blue swapped
            // back.
            const QImage frame(data, width, height, static_cast<int>(line), QImage::Format_RGB888);
            // Reducing first leaves only 120 x 90 pixels to swap.
            m_thumbnail = Reduced(frame).rgbSwapped();
        } else {
            // The memory of a 32-bit RGB picture on little-endian machines.
            const QImage frame(data, width, height, static_cast<int>(line), QImage::Format_RGB32);
            m_thumbnail = Reduced(frame);
        }
    } else if (type == TOrloFrame::kJpegSized) {
        QImage frame;
        if (frame.loadFromData(data, size, "JPEG"))
            m_thumbnail = Reduced(frame);
        else
            m_thumbnail = QImage();
    }
    // Not compared here: paint draws the thumbnail only if this number is the card's own.
    m_frameCamera = camera;
    m_newFrame = true;
}

void CameraPreview::ClearThumbnail()
{
    std::lock_guard<std::mutex> lock(m_thumbnailLock);
    m_newFrame = false;
    m_thumbnail = QImage();
}

void CameraPreview::SlotOnTimerUpdateThumbnail()
{
    bool newFrame = false;
    {
        std::lock_guard<std::mutex> lock(m_thumbnailLock);
        newFrame = m_newFrame;
    }
    // Called with the lock released. The flag stays up until paint lowers it, so a tick that comes
    // before the paint merely asks again.
    if (newFrame)
        update();
}

// The texts come from the controller's worker thread through the map view;
// queued, they are applied on the next pass of the event loop.
void CameraPreview::ShowLine(QString CameraPreview::*line, int camera, const QString& text)
{
    if (camera != m_camera)
        return;
    // The text is captured by value, as the caller's string may be gone when the call runs. With
    // the card as context object, Qt drops the call if the card is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, line, text] {
            this->*line = text;
            update();
        },
        Qt::QueuedConnection);
}

void CameraPreview::ShowNameLine(int camera, const QString& name)
{
    ShowLine(&CameraPreview::m_nameLine, camera, name);
}

void CameraPreview::ShowServerLine(int camera, const QString& serverInfo)
{
    ShowLine(&CameraPreview::m_serverLine, camera, serverInfo);
}

QRectF CameraPreview::boundingRect() const
{
    return kCardRect;
}

void CameraPreview::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setBrush(QColor(255, 255, 0, 100));
    painter->setPen(QPen(Qt::red, 1));
    painter->drawRoundedRect(kCardRect, 3, 3, Qt::AbsoluteSize);

    {
        // Held while drawing, so no new frame replaces the picture halfway; one that arrives
        // afterwards raises the flag again.
        std::lock_guard<std::mutex> lock(m_thumbnailLock);
        if (!m_thumbnail.isNull() && m_frameCamera == m_camera)
            painter->drawImage(QPointF(5, 5), m_thumbnail);
        m_newFrame = false;
    }

    const int topLeft = Qt::AlignLeft | Qt::AlignTop;
    painter->setFont(m_titleFont);
    painter->setPen(QPen(Qt::red, 1));
    // The text rows start at y 5, 23, 41 and 59, to the right of the thumbnail, which ends at x
    // 125.
    painter->drawText(QRectF(130, 5, 165, 18), topLeft, m_title);
    painter->setFont(m_nameFont);
    painter->setPen(QPen(Qt::black, 1));
    painter->drawText(QRectF(130, 23, 165, 18), topLeft, m_nameLine);
    painter->setFont(m_serverFont);
    painter->drawText(QRectF(130, 41, 165, 18), topLeft, m_serverLine);
    painter->setFont(m_infoFont);
    // Clipped to its box inside the card: what does not fit is cut off,
    // and nothing is drawn outside the bounds the view repaints.
    painter->save();
    // The text box would reach y 113 on a card 100 high; the clip ends it at 99, inside the
    // border. IntersectClip keeps a clip the view has already set.
    painter->setClipRect(QRectF(130, 59, 165, 54).intersected(kCardRect.adjusted(1, 1, -1, -1)), Qt::IntersectClip);
    painter->drawText(QRectF(130, 59, 165, 54), topLeft | Qt::TextWordWrap, m_info);
    painter->restore();
}
