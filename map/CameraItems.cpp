/*
 * Keeps the icons in a list ordered by insertion and, beside it, an index from camera number to
 * the first item with that number. Lookups by number go through the index, while bulk changes walk
 * the list. Code that alters the list has to bring the index into step: appending adds a key,
 * other changes rebuild or clear it. State changes also add the painted area of the icons they
 * touched to a running total, which stands until ForgetChanges.
 */
#include "CameraItems.h"

#include "map/CameraGraphicsItem.h"

#include <QCursor>

#include <algorithm>

CameraItems::CameraItems() : m_iconType1(":/Loktara/icons/cam_p.png"), m_iconType2(":/Loktara/icons/cam_pc.png") {}

const QPixmap& CameraItems::IconPixmap(unsigned type) const
{
    // Only type 1 picks the second icon; 0, 2 and other values get the first.
    return type == 1 ? m_iconType2 : m_iconType1;
}

CameraGraphicsItem* CameraItems::Find(int number) const
{
    const auto it = m_firstOfNumber.find(number);
    return it == m_firstOfNumber.end() ? nullptr : it->second;
}

void CameraItems::Reindex()
{
    m_firstOfNumber.clear();
    // emplace leaves an existing key alone, so of two entries numbered 7 the earlier in the list
    // wins.
    for (const auto& [camera, item] : m_entries)
        m_firstOfNumber.emplace(camera, item);
}

void CameraItems::Clear()
{
    m_entries.clear();
    m_firstOfNumber.clear();
}

bool CameraItems::Contains(const CameraGraphicsItem* item) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [item](const auto& entry) { return entry.second == item; });
}

CameraGraphicsItem* CameraItems::Add(const MapCamera& camera, QGraphicsItem* map)
{
    auto* item = new CameraGraphicsItem(m_renders, IconPixmap(camera.type), camera, m_indicationMode);
    m_entries.emplace_back(camera.OrloNumber, item);
    m_firstOfNumber.emplace(camera.OrloNumber, item);
    item->setParentItem(map);
    // ScaleFor scales about this point, so the icon's centre keeps its spot on the map at each
    // zoom.
    item->setTransformOriginPoint(item->IconRect().center());
    return item;
}

void CameraItems::Change(CameraGraphicsItem* item, const MapCamera& camera)
{
    for (auto& entry : m_entries)
        if (entry.second == item)
            entry.first = camera.OrloNumber;
    // The entry may now be the first of its new number, and another may become the first of the
    // old one, so the whole index is rebuilt.
    Reindex();
    item->SetIconPixmap(IconPixmap(camera.type));
    item->SetCamera(camera);
}

CameraGraphicsItem* CameraItems::Take(int number)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [number](const auto& e) { return e.first == number; });
    if (it == m_entries.end() || !it->second)
        return nullptr;
    // The item keeps its parent; only the list and the index let go of it.
    CameraGraphicsItem* item = it->second;
    m_entries.erase(it);
    Reindex();
    return item;
}

void CameraItems::SetEditMode(bool on)
{
    for (const auto& entry : m_entries) {
        CameraGraphicsItem* item = entry.second;
        if (!item)
            continue;
        item->setFlag(QGraphicsItem::ItemIsMovable, on);
        item->SetEditMode(on);
        item->setCursor(on ? Qt::OpenHandCursor : Qt::PointingHandCursor);
        item->update();
    }
}

void CameraItems::SetIndicationMode(int mode)
{
    // Kept for the items that Add creates later.
    m_indicationMode = mode;
    for (const auto& entry : m_entries)
        if (entry.second)
            entry.second->SetIndicationMode(mode);
}

void CameraItems::SetItemState(CameraGraphicsItem* item, int state)
{
    if (!item->SetState(state))
        return;
    const QRectF painted = item->boundingRect();
    // An icon painted 40 x 40 adds 1600; overlapping icons are counted separately.
    m_changedArea += painted.width() * painted.height();
}

void CameraItems::SetState(int camera, int state)
{
    if (CameraGraphicsItem* item = Find(camera))
        SetItemState(item, state);
}

void CameraItems::SetAllStates(int state)
{
    for (const auto& entry : m_entries)
        if (entry.second)
            SetItemState(entry.second, state);
}

void CameraItems::ScaleFor(double zoom)
{
    if (zoom <= 0)
        return;
    // At zoom 2 the scale is 0.5, and 2 x 0.5 leaves the icon at its own size.
    for (const auto& entry : m_entries)
        if (entry.second)
            entry.second->setScale(1.0 / zoom);
}

void CameraItems::Lower()
{
    for (const auto& entry : m_entries)
        if (entry.second)
            entry.second->setZValue(0);
}

int CameraItems::Collect(std::vector<MapCamera>& cameras) const
{
    cameras.clear();
    for (const auto& entry : m_entries) {
        if (!entry.second)
            continue;
        MapCamera camera = entry.second->CameraRecord();
        // A dragged item moves without its record, so the position is taken from the item.
        camera.x = entry.second->pos().x();
        camera.y = entry.second->pos().y();
        cameras.push_back(camera);
    }
    return static_cast<int>(cameras.size());
}
