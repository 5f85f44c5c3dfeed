#include "HoverPreview.h"

#include "config/LocalText.h"
#include "map/CameraGraphicsItem.h"
#include "map/CameraPreview.h"

#include <QGraphicsScene>

#include <cmath>

namespace {

// How close to the view's right or bottom edge a card may come before it
// opens to the other side of its icon.
constexpr int kEdgeRoom = 80;

} // namespace

HoverPreview::HoverPreview(Notify opened, Notify closed) : m_opened(std::move(opened)), m_closed(std::move(closed)) {}

HoverPreview::~HoverPreview()
{
    Close();
}

void HoverPreview::Close()
{
    std::lock_guard<std::mutex> lock(m_lock);
    CloseLocked();
}

void HoverPreview::CloseLocked()
{
    if (!m_card)
        return;
    CameraPreview* card = m_card;
    m_card = nullptr;
    m_closed(card->CameraNumber());
    card->ClearThumbnail();
    if (card->scene())
        card->scene()->removeItem(card);
    delete card;
}

void HoverPreview::ShowFor(CameraGraphicsItem* camera, const QPoint& iconInView, const QSize& viewSize)
{
    const int number = camera->CameraNumber();
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_card && (m_card->CameraNumber() != number || !m_card->isVisible()))
        CloseLocked();
    if (m_card)
        return;

    camera->setZValue(1);
    const QRectF bounds = camera->IconRect();
    const double w = bounds.width();
    const double h = bounds.height();
    // Where the icon's inscribed circle meets its diagonal: the card touches
    // the round icon instead of its square corner.
    const double d = w / 2 - std::sin(0.7853981625) * w / 2;
    m_card = new CameraPreview(number, QString(), FromLocal8Bit(camera->CameraRecord().Info), QString());
    m_card->setParentItem(camera);
    const QRectF card = m_card->boundingRect();
    // Opens to the left of or above the icon when it would run off the view.
    const double x = (iconInView.x() + card.width() + w + kEdgeRoom > viewSize.width()) ? d - card.width() : w - d;
    const double y = (iconInView.y() + card.height() + h + kEdgeRoom > viewSize.height()) ? d - card.height() : h - d;
    m_card->setPos(static_cast<int>(x), static_cast<int>(y));
    m_opened(number);
}

void HoverPreview::DeliverFrame(int camera, double time, int width, int height, int size, int type,
                                const unsigned char* data)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_card)
        m_card->SetThumbnailFrame(camera, time, width, height, size, type, data);
}

void HoverPreview::ShowNameLine(int camera, const QString& name)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_card)
        m_card->ShowNameLine(camera, name);
}

void HoverPreview::ShowServerLine(int camera, const QString& info)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_card)
        m_card->ShowServerLine(camera, info);
}
