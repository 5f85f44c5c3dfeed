#pragma once

#include <QSortFilterProxyModel>
#include <QString>

namespace cameralist {

// Whether a camera passes the list's filter: an empty filter passes every
// camera; a filter that is the camera's number passes it; otherwise the
// filter is a part of the name, compared as plates are found in the
// journal (journal::PlateKey: letter case, spaces and signs aside, and
// Latin letters finding the Cyrillic letters that look like them).
bool CameraMatches(int number, const QString& name, const QString& filter);

// The camera list as the filter leaves it: the cameras that pass, under
// their servers; a server without such cameras is left out (with an empty
// filter every server is shown).
class CameraFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit CameraFilterModel(QObject* parent = nullptr);

    void SetFilterText(const QString& text);
    const QString& FilterText() const { return m_filter; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_filter;
};

} // namespace cameralist
