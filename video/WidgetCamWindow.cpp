#include "WidgetCamWindow.h"

#include "decoding/ColorConversion.h"
#include "video/CameraWindowBand.h"

#include "utils/OleTime.h"
#include "video/IDialogCameraViewManager.h"
#include "video/Snapshot.h"
#include "video/ZoomedPicture.h"

#include <QCoreApplication>
#include <QPainter>

#include <libyuv/scale_argb.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

QString StateLabel(int state)
{
    switch (state) {
    case ArchiveForward: return QCoreApplication::translate("WidgetCamWindow", "Архив вперед: ");
    case ArchiveBackward: return QCoreApplication::translate("WidgetCamWindow", "Архив назад: ");
    case ArchivePaused: return QCoreApplication::translate("WidgetCamWindow", "Архив, пауза: ");
    case ArchiveLive: return QCoreApplication::translate("WidgetCamWindow", "Живое видео: ");
    default: return QString();
    }
}

// The bands under the texts, and the veil over a stale picture (it halves
// the picture's brightness).
const QColor kBand(0, 0, 0, 120);
const QColor kStaleVeil(0, 0, 0, 128);
// An alert on the bottom line: a light red, in bold, that stays readable on
// the band over any picture.
const QColor kAlertText(255, 64, 64);

// Sides in the same ratio, give or take 1 %.
bool SameShape(const QSize& a, const QSize& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty();
    const double ra = static_cast<double>(a.width()) / a.height();
    const double rb = static_cast<double>(b.width()) / b.height();
    return std::abs(ra - rb) <= 0.01 * rb;
}

} // namespace

WidgetCamWindow::WidgetCamWindow(QWidget* parent)
    : QWidget(parent), m_font("Verdana", 10), m_clock(&utils::OleNow), m_noPictureText(tr("Подключение…"))
{
    connect(this, &WidgetCamWindow::SignalNewImage, this, &WidgetCamWindow::SlotOnNewImage);
}

void WidgetCamWindow::SetFrame(QImage& image, int camera, int state, double time, bool copy)
{
    {
        // A live frame that comes while the picture is being painted is
        // dropped: the next one is on its way. An archive frame waits: a
        // paused archive sends one picture only, the one the band names.
        std::unique_lock<std::mutex> lock(m_imageLock, std::defer_lock);
        if (state == ArchiveLive)
            lock.try_lock();
        else
            lock.lock();
        if (!lock.owns_lock())
            return;
        m_time = time;
        m_camera = camera;
        m_state = state;
        m_blanked = false;
        m_awaiting = false;
        m_frameTime = time;
        m_frameState = state;
        if (copy && image.format() == QImage::Format_RGB32) {
            CopyDisplayFrame(image);
        } else if (copy) {
            CopyBgrFrame(image);
        } else {
            m_image.swap(image);
            m_fullImage = QImage();
            m_reduced = false;
            m_frameWidth = m_image.width();
            m_frameHeight = m_image.height();
        }
    }
    emit SignalNewImage(time);
}

// The caller's blue-green-red pixels (wrapped as 24-bit RGB) into the
// window's own 32-bit picture, which keeps its memory from frame to frame and
// paints without another conversion. A frame larger than the area it is shown
// in is kept at the size it is painted at, averaged down: the window's memory
// follows its size, and painting is a plain copy instead of a scaling.
void WidgetCamWindow::CopyBgrFrame(const QImage& image)
{
    m_frameWidth = image.width();
    m_frameHeight = image.height();
    m_reduced = false;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const QSize shrunk = ShrunkSize(image.width(), image.height());
    const QSize kept = shrunk.isEmpty() ? image.size() : shrunk;
    if (m_image.size() != kept || m_image.format() != QImage::Format_RGB32)
        m_image = QImage(kept, QImage::Format_RGB32);
    if (m_image.isNull())
        return;
    if (shrunk.isEmpty()) {
        m_fullImage = QImage();
        processing::BgrToBgrx(image.height(), image.width(), image.constBits(), image.bytesPerLine(), m_image.bits(),
                              m_image.bytesPerLine());
        return;
    }
    // The full-size 32-bit picture is the step the shrunk one is made from;
    // it is kept for a snapshot, which saves the frame at its full size.
    if (m_fullImage.size() != image.size() || m_fullImage.format() != QImage::Format_RGB32)
        m_fullImage = QImage(image.size(), QImage::Format_RGB32);
    if (m_fullImage.isNull())
        return;
    processing::BgrToBgrx(image.height(), image.width(), image.constBits(), image.bytesPerLine(), m_fullImage.bits(),
                          m_fullImage.bytesPerLine());
    libyuv::ARGBScale(m_fullImage.constBits(), m_fullImage.bytesPerLine(), image.width(), image.height(),
                      m_image.bits(), m_image.bytesPerLine(), kept.width(), kept.height(), libyuv::kFilterBox);
#else
    m_image = image.rgbSwapped();
#endif
}

// The link's display pixels are the window's own format at about the size
// they are painted at: kept as they come, one copy of their rows.
void WidgetCamWindow::CopyDisplayFrame(const QImage& image)
{
    m_frameWidth = image.width();
    m_frameHeight = image.height();
    m_reduced = true;
    m_fullImage = QImage();
    if (m_image.size() != image.size() || m_image.format() != QImage::Format_RGB32)
        m_image = QImage(image.size(), QImage::Format_RGB32);
    if (m_image.isNull())
        return;
    const int rowBytes = image.width() * 4;
    if (image.bytesPerLine() == rowBytes && m_image.bytesPerLine() == rowBytes) {
        std::memcpy(m_image.bits(), image.constBits(), static_cast<std::size_t>(rowBytes) * image.height());
        return;
    }
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(m_image.scanLine(y), image.constScanLine(y), static_cast<std::size_t>(rowBytes));
}

QSize WidgetCamWindow::ShrunkSize(int frameWidth, int frameHeight) const
{
    const bool turned = m_quarterTurned.load();
    const QRect shown =
        PictureRect(m_areaWidth.load(), m_areaHeight.load(), DisplayAspect(frameWidth, frameHeight, turned));
    // The picture is turned when painted: it is kept unturned.
    const QSize size = turned ? QSize(shown.height(), shown.width()) : shown.size();
    if (size.width() < 1 || size.height() < 1 || size.width() >= frameWidth || size.height() >= frameHeight)
        return QSize();
    return size;
}

WidgetCamWindow::FullPicture WidgetCamWindow::TakeFullPicture()
{
    std::lock_guard<std::mutex> lock(m_imageLock);
    FullPicture picture;
    picture.bandTime = m_time;
    picture.awaiting = m_awaiting;
    if (m_blanked || m_image.isNull())
        return picture;
    // A copy: the delivering thread writes into the kept images in place.
    picture.image = (m_fullImage.isNull() ? m_image : m_fullImage).copy();
    picture.time = m_frameTime;
    picture.state = m_frameState;
    picture.reduced = m_reduced;
    return picture;
}

QSize WidgetCamWindow::KeptPictureSize()
{
    std::lock_guard<std::mutex> lock(m_imageLock);
    return m_image.size();
}

void WidgetCamWindow::resizeEvent(QResizeEvent* event)
{
    m_areaWidth.store(width());
    m_areaHeight.store(height());
    QWidget::resizeEvent(event);
    emit SignalShownSizeChanged();
}

void WidgetCamWindow::SlotOnNewImage(double time)
{
    m_hasPicture = true;
    m_lastArrival = m_clock();
    m_lastPictureTime = time;
    update();
    QSize frame;
    {
        std::lock_guard<std::mutex> lock(m_imageLock);
        frame = QSize(m_frameWidth, m_frameHeight);
    }
    // The link decodes at the scale the shown size asks for, and each
    // scale rounds the sides its own way: a frame of nearly the same shape
    // keeps the size told, else the told size could go back and forth
    // between two scales.
    if (frame.isEmpty() || SameShape(frame, m_shownFrameSize))
        return;
    m_shownFrameSize = frame;
    emit SignalShownSizeChanged();
}

frame_decoding::ShownSize WidgetCamWindow::ShownSize() const
{
    const bool rot90 = m_rotate == 1 || m_rotate == 3;
    const QRect area =
        PictureRect(width(), height(), DisplayAspect(m_shownFrameSize.width(), m_shownFrameSize.height(), rot90));
    return frame_decoding::ShownPictureSize(area.width(), area.height(), m_rotate * 90, m_zoom.Factor());
}

void WidgetCamWindow::SetClock(std::function<double()> clock)
{
    m_clock = clock ? std::move(clock) : std::function<double()>(&utils::OleNow);
}

void WidgetCamWindow::SetLive(bool live)
{
    if (live && !m_live) {
        // The last picture is an archive one: a live picture is awaited
        // from now.
        m_lastArrival = m_clock();
        m_lastPictureTime = 0;
    }
    m_live = live;
    update();
}

void WidgetCamWindow::ShowState(int state, double time)
{
    {
        std::lock_guard<std::mutex> lock(m_imageLock);
        const bool otherMode = m_state != 0 && (m_state == ArchiveLive) != (state == ArchiveLive);
        if (otherMode) {
            m_image.fill(Qt::black);
            m_blanked = true;
            m_time = time;
        } else if (time > 0) {
            m_time = time;
        }
        m_state = state;
        // Moved in the archive to a moment whose picture has not come yet:
        // the band names the moment and says that its picture is awaited,
        // and the picture of before is dimmed.
        const bool otherMoment = m_time > 0 && std::llround(std::abs(m_time - m_frameTime) * utils::kMsPerDay) >= 1;
        m_awaiting = state != ArchiveLive && (m_blanked || otherMoment);
    }
    update();
}

bool WidgetCamWindow::AwaitingPicture()
{
    std::lock_guard<std::mutex> lock(m_imageLock);
    return m_awaiting;
}

double WidgetCamWindow::BandTime()
{
    std::lock_guard<std::mutex> lock(m_imageLock);
    return m_time;
}

QString WidgetCamWindow::StateText()
{
    std::lock_guard<std::mutex> lock(m_imageLock);
    return StateTextLocked();
}

QString WidgetCamWindow::StateTextLocked() const
{
    const QStringList texts = StateTextsLocked();
    return texts.isEmpty() ? QString() : texts.first();
}

QStringList WidgetCamWindow::StateTextsLocked() const
{
    if (m_state == 0 || (m_time == 0 && !m_awaiting))
        return QStringList();
    return camera_band::StateTexts(StateLabel(m_state), m_time, m_awaiting);
}

void WidgetCamWindow::SetNoPictureText(const QString& text, bool fault)
{
    if (text == m_noPictureText && fault == m_noPictureFault)
        return;
    m_noPictureText = text;
    m_noPictureFault = fault;
    if (!m_hasPicture || PictureStale())
        update();
}

QString WidgetCamWindow::NoPictureText() const
{
    return m_hasPicture ? QString() : m_noPictureText;
}

bool WidgetCamWindow::PictureStale() const
{
    if (!m_live || !m_hasPicture)
        return false;
    return StaleSince(m_lastArrival);
}

bool WidgetCamWindow::StaleSince(double arrival) const
{
    return std::llround((m_clock() - arrival) * utils::kMsPerDay) >= kStaleMs;
}

double WidgetCamWindow::LastArrival() const
{
    return m_hasPicture ? m_lastArrival : 0;
}

bool WidgetCamWindow::HasPicture() const
{
    return m_hasPicture;
}

double WidgetCamWindow::LastPictureTime() const
{
    if (!m_hasPicture)
        return 0;
    return m_lastPictureTime != 0 ? m_lastPictureTime : m_lastArrival;
}

void WidgetCamWindow::CheckStale()
{
    if (PictureStale() != m_paintedStale)
        update();
}

// "Нет видео с" and the time of the picture on the screen (its own time, or
// when it came if it has none), and what is wrong when that is known.
QString WidgetCamWindow::StaleText() const
{
    const utils::OleDateParts t = utils::OleToParts(LastPictureTime());
    QString text = tr("Нет видео с %1:%2:%3")
                       .arg(t.hour, 2, 10, QChar('0'))
                       .arg(t.minute, 2, 10, QChar('0'))
                       .arg(t.second, 2, 10, QChar('0'));
    if (m_noPictureFault && !m_noPictureText.isEmpty())
        text += QString::fromUtf8(": ") + m_noPictureText;
    return text;
}

void WidgetCamWindow::SetTransform(int rotate, bool mirrorH, bool mirrorV)
{
    m_rotate = (rotate >= 0 && rotate <= 3) ? rotate : 0;
    m_quarterTurned.store(m_rotate == 1 || m_rotate == 3);
    m_mirrorH = mirrorH;
    m_mirrorV = mirrorV;
    m_zoom.SetTransform(m_rotate, mirrorH, mirrorV);
    update();
    emit SignalShownSizeChanged();
}

ZoomView WidgetCamWindow::Zoom() const
{
    return m_zoom.View();
}

void WidgetCamWindow::SetZoom(const ZoomView& view)
{
    m_zoom.SetView(view);
    update();
    emit SignalShownSizeChanged();
}

const PictureZoom& WidgetCamWindow::ZoomMapping() const
{
    return m_zoom;
}

QRect WidgetCamWindow::PictureArea() const
{
    return m_aspect > 0 ? PictureRect(width(), height(), m_aspect) : QRect();
}

void WidgetCamWindow::SetBottomText(const QString& text, double expiry, bool alert)
{
    std::lock_guard<std::mutex> lock(m_textLock);
    m_bottomExpiry = expiry;
    m_bottomText = text;
    m_bottomAlert = alert;
}

bool WidgetCamWindow::BottomTextIsAlert() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_bottomAlert && !m_bottomText.isEmpty() && m_bottomExpiry > utils::OleNow();
}

QString WidgetCamWindow::BottomText() const
{
    if (PictureStale())
        return StaleText();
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

QRect WidgetCamWindow::PictureRect(int areaWidth, int areaHeight, double aspect)
{
    if (areaWidth < 1 || areaHeight < 1 || aspect <= 0)
        return QRect();
    const double f = static_cast<double>(areaWidth) / areaHeight;
    int left = 0, top = 0, targetWidth = areaWidth, targetHeight = areaHeight;
    if (aspect < f) {
        targetWidth = static_cast<int>(aspect * areaHeight);
        left = (areaWidth - targetWidth) / 2;
    } else if (f < aspect) {
        targetHeight = static_cast<int>(areaWidth / aspect);
        top = (areaHeight - targetHeight) / 2;
    }
    return QRect(left, top, targetWidth, targetHeight);
}

// The text of the empty area, on a band across its middle.
void WidgetCamWindow::PaintNoPicture()
{
    m_paintedStale = false;
    if (m_noPictureText.isEmpty() || height() < 20)
        return;
    QPainter painter(this);
    const QRect band(0, (height() - 20) / 2, width(), 20);
    painter.fillRect(band, kBand);
    painter.setFont(m_font);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawText(band.adjusted(10, 0, -10, 0), Qt::AlignCenter, m_noPictureText);
}

void WidgetCamWindow::paintEvent(QPaintEvent*)
{
    std::unique_lock<std::mutex> lock(m_imageLock, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    if (width() < 1 || height() < 1)
        return;
    if (m_image.width() < 1 || m_image.height() < 1) {
        PaintNoPicture();
        return;
    }
    const double now = utils::OleNow();

    const bool rot90 = m_rotate == 1 || m_rotate == 3;
    const double aspect = DisplayAspect(m_frameWidth, m_frameHeight, rot90);
    m_aspect = aspect;
    const int w = width();
    const QRect target = PictureRect(w, height(), aspect);
    const int left = target.left(), top = target.top();
    const int targetWidth = target.width(), targetHeight = target.height();
    if (targetWidth <= 24 || targetHeight <= 18)
        return;

    QPainter painter(this);
    if (m_zoom.Zoomed()) {
        // Zoomed in, the frame at its full size where a smaller copy is kept
        // (unless the picture is blanked).
        const QImage& frame = (m_blanked || m_fullImage.isNull()) ? m_image : m_fullImage;
        zoomed_picture::Paint(painter, target, frame, m_zoom);
        zoomed_picture::PaintInset(painter, target, frame, m_zoom);
    } else {
        painter.drawImage(target, snapshot::Transformed(m_image, m_rotate, m_mirrorH, m_mirrorV));
    }
    const bool stale = PictureStale();
    m_paintedStale = stale;
    if (stale || (m_awaiting && !m_blanked))
        painter.fillRect(QRect(left, top, targetWidth, targetHeight), kStaleVeil);
    if (m_time == 0 && m_camera == 0 && !stale)
        return;

    painter.setFont(m_font);
    if (m_time != 0 || m_camera != 0) {
        const camera_band::Layout band = camera_band::LayOut(
            painter.fontMetrics(), QRect(QPoint(left, top), QPoint(w - 1 - left, top + targetHeight - 1)),
            m_camera != 0 ? tr("Камера %1").arg(m_camera) : QString(), StateTextsLocked());
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBand);
        painter.drawRect(band.band);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawText(band.nameRect, band.nameAlignment, band.name);
        painter.drawText(band.stateRect, band.stateAlignment, band.state);
    }

    // The bottom line: a stale picture says so, in place of any other text.
    QString bottom;
    bool alert = false;
    if (stale) {
        bottom = StaleText();
    } else {
        std::lock_guard<std::mutex> textLock(m_textLock);
        if (m_bottomExpiry > now) {
            bottom = m_bottomText;
            alert = m_bottomAlert;
        }
    }
    if (!bottom.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBand);
        painter.drawRect(QRect(QPoint(left, top + targetHeight - 20), QPoint(w - 1 - left, top + targetHeight - 1)));
        painter.setPen(QPen(alert ? kAlertText : QColor(Qt::white), 1));
        if (alert) {
            QFont bold = m_font;
            bold.setBold(true);
            painter.setFont(bold);
        }
        const QRect line(QPoint(left + 10, top + targetHeight - 20), QPoint(w - 11 - left, top + targetHeight - 1));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                         camera_band::FitLine(painter.fontMetrics(), bottom, line.width()));
    }
}
