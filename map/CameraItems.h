#pragma once

#include "config/MapRecord.h"
#include "map/IconPixmapCache.h"

#include <QPixmap>

#include <unordered_map>
#include <utility>
#include <vector>

class CameraGraphicsItem;
class QGraphicsItem;

// The camera icons of a map: one item per camera, placed on the map item,
// with the icon of the camera's type, the way states are shown, the edit
// mode and a size that stays the same on screen whatever the zoom. The
// items are children of the map item: the scene deletes them, but for one
// taken off the list. The icons of one look share one rendered pixmap, and a
// camera's item is found by its number in constant time (the status tick
// looks up every camera every second).
class CameraItems
{
public:
    using Entries = std::vector<std::pair<int, CameraGraphicsItem*>>;

    CameraItems();

    const Entries& List() const { return m_entries; }
    // The first item of a camera, or null.
    CameraGraphicsItem* Find(int number) const;
    bool Contains(const CameraGraphicsItem* item) const;

    // A new item for the camera on the map item (at the map's origin).
    CameraGraphicsItem* Add(const MapCamera& camera, QGraphicsItem* map);
    // The item's camera record changes (its number and icon with it).
    void Change(CameraGraphicsItem* item, const MapCamera& camera);
    // Takes the camera's first item off the list and gives it to the
    // caller; null when there is none.
    CameraGraphicsItem* Take(int number);
    // Forgets every item (the scene deletes them).
    void Clear();

    void SetEditMode(bool on);
    void SetIndicationMode(int mode);
    int IndicationMode() const { return m_indicationMode; }
    // A camera's state (its first item's), or every camera's.
    void SetState(int camera, int state);
    void SetAllStates(int state);
    // The painted area of the icons whose state changed since the last
    // ForgetChanges, in the items' pixels (at the map's zoom they are the
    // view's: the icons keep their size on screen).
    double ChangedArea() const { return m_changedArea; }
    void ForgetChanges() { m_changedArea = 0; }
    // The icons keep their size on screen at that zoom.
    void ScaleFor(double zoom);
    // No icon above the others.
    void Lower();
    // Empties the list, then appends every camera with its position.
    int Collect(std::vector<MapCamera>& cameras) const;

private:
    const QPixmap& IconPixmap(unsigned type) const;
    // The first item of every camera number, from the list.
    void Reindex();
    void SetItemState(CameraGraphicsItem* item, int state);

    QPixmap m_iconType1;
    QPixmap m_iconType2;
    // The items render through it; none of them uses it once the view that
    // owns this list is being destroyed.
    IconPixmapCache m_renders;
    Entries m_entries;
    std::unordered_map<int, CameraGraphicsItem*> m_firstOfNumber;
    int m_indicationMode = 0;
    double m_changedArea = 0;
};
