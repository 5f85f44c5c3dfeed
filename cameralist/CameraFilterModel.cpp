/*
 * Narrows the camera tree by number or name. Camera rows are tested with CameraMatches; under a
 * filter a server row is refused by itself and comes back only through a passing camera below it.
 */
#include "CameraFilterModel.h"

#include "cameralist/CameraListModel.h"
#include "journal/JournalEvent.h"

namespace cameralist {

bool CameraMatches(int number, const QString& name, const QString& filter)
{
    const QString text = filter.trimmed();
    // The number must match whole: "1" passes camera 1, but camera 12 only if its name matches.
    if (text.isEmpty() || text == QString::number(number))
        return true;
    const QString key = journal::PlateKey(text);
    // An empty key is refused first, since contains() finds an empty string in any name.
    return !key.isEmpty() && journal::PlateKey(name).contains(key);
}

CameraFilterModel::CameraFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // A server is shown while one of its cameras passes.
    setRecursiveFilteringEnabled(true);
}

void CameraFilterModel::SetFilterText(const QString& text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    invalidateFilter();
}

bool CameraFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!sourceParent.isValid())
        return m_filter.trimmed().isEmpty();
    const QModelIndex number = sourceModel()->index(sourceRow, CameraListModel::kNumberColumn, sourceParent);
    const QModelIndex name = sourceModel()->index(sourceRow, CameraListModel::kNameColumn, sourceParent);
    return CameraMatches(number.data(CameraListModel::CameraRole).toInt(), name.data().toString(), m_filter);
}

} // namespace cameralist
