/*
 * Holds the servers and their cameras as a two-level tree for Qt's views. An index carries no
 * pointer: its internal id tells a server row (0) from a camera row (the server's row + 1), and
 * index(), parent(), ServerOf and CameraOf all rest on that coding. SetServers compares new data
 * with the old by SameLayout, then either resets the model or updates rows in place and signals
 * just the cells that changed.
 */
#include "CameraListModel.h"

#include "config/LocalText.h"
#include "map/CameraGraphicsItem.h"

namespace cameralist {

namespace {

// A camera row keeps its server's row + 1 as its internal id; a server
// row keeps 0.
constexpr quintptr kServerRowId = 0;

} // namespace

CameraListModel::CameraListModel(QObject* parent) : QAbstractItemModel(parent) {}

// Order counts: the same cameras in another order make another layout, as rows are matched by
// position. Names and states are left out because SetServers can update them in place.
bool CameraListModel::SameLayout(const std::vector<ListedServer>& servers) const
{
    if (servers.size() != m_servers.size())
        return false;
    for (std::size_t s = 0; s < servers.size(); ++s) {
        const ListedServer& a = servers[s];
        const ListedServer& b = m_servers[s];
        if (a.server != b.server || a.cameras.size() != b.cameras.size())
            return false;
        for (std::size_t c = 0; c < a.cameras.size(); ++c)
            if (a.cameras[c].number != b.cameras[c].number)
                return false;
    }
    return true;
}

void CameraListModel::SetServers(std::vector<ListedServer> servers)
{
    if (!SameLayout(servers)) {
        beginResetModel();
        m_servers = std::move(servers);
        endResetModel();
        return;
    }
    // The rows stay, so they are updated without a reset, which would cost the views their current
    // row and open branches. SameLayout has made sure that s and c are in range on both sides.
    for (std::size_t s = 0; s < servers.size(); ++s) {
        ListedServer& now = m_servers[s];
        // A password may change without the server's row changing.
        now.server = servers[s].server;
        const QModelIndex parent = index(static_cast<int>(s), 0);
        for (std::size_t c = 0; c < now.cameras.size(); ++c) {
            ListedCamera& camera = now.cameras[c];
            const ListedCamera& next = servers[s].cameras[c];
            const int row = static_cast<int>(c);
            if (camera.state != next.state) {
                // Stored before the signal, since a view may read the cell back while dataChanged
                // is being handled.
                camera.state = next.state;
                const QModelIndex at = index(row, kNumberColumn, parent);
                emit dataChanged(at, at, {Qt::DecorationRole, StateRole});
            }
            if (camera.name != next.name) {
                camera.name = next.name;
                const QModelIndex at = index(row, kNameColumn, parent);
                emit dataChanged(at, at, {Qt::DisplayRole});
            }
        }
    }
}

// Searches in server order, so a number found on two servers gives the row under the first.
// Cameras count from 1, so 0 finds nothing.
QModelIndex CameraListModel::CameraIndex(int camera) const
{
    for (std::size_t s = 0; s < m_servers.size(); ++s) {
        const std::vector<ListedCamera>& cameras = m_servers[s].cameras;
        for (std::size_t c = 0; c < cameras.size(); ++c)
            if (cameras[c].number == camera)
                return index(static_cast<int>(c), 0, index(static_cast<int>(s), 0));
    }
    return QModelIndex();
}

const ServerRecord* CameraListModel::ServerOf(const QModelIndex& index) const
{
    // An index of another model, such as the filter's, is turned away because its internal id has
    // another meaning.
    if (!index.isValid() || index.model() != this || index.internalId() == kServerRowId)
        return nullptr;
    // The id is one more than the server's row: id 3 leads to m_servers[2]. The pointer goes into
    // m_servers, so it must not be kept past a SetServers that replaces the list.
    return &m_servers[index.internalId() - 1].server;
}

const ListedCamera* CameraListModel::CameraOf(const QModelIndex& index) const
{
    // ServerOf returns null for invalid, foreign and server-row indexes, so past this check the id
    // is at least 1 and the subtraction cannot wrap.
    if (!ServerOf(index))
        return nullptr;
    return &m_servers[index.internalId() - 1].cameras[static_cast<std::size_t>(index.row())];
}

QModelIndex CameraListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= kColumnCount)
        return QModelIndex();
    if (!parent.isValid())
        return row < static_cast<int>(m_servers.size()) ? createIndex(row, column, kServerRowId) : QModelIndex();
    // Only server rows have children; a camera row as parent gives an invalid index.
    if (parent.internalId() != kServerRowId || parent.row() >= static_cast<int>(m_servers.size()))
        return QModelIndex();
    const auto& cameras = m_servers[static_cast<std::size_t>(parent.row())].cameras;
    if (row >= static_cast<int>(cameras.size()))
        return QModelIndex();
    // The + 1 keeps the first server's cameras apart from server rows: under row 0 the id is 1,
    // under row 1 it is 2.
    return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex CameraListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kServerRowId)
        return QModelIndex();
    // The parent is given in column 0, the only column under which rowCount reports children.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kServerRowId);
}

int CameraListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(m_servers.size());
    // Camera rows are leaves, and of a server's cells only the one in column 0 has children.
    if (parent.internalId() != kServerRowId || parent.column() != 0)
        return 0;
    return static_cast<int>(m_servers[static_cast<std::size_t>(parent.row())].cameras.size());
}

int CameraListModel::columnCount(const QModelIndex&) const
{
    return kColumnCount;
}

QVariant CameraListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const ListedCamera* camera = CameraOf(index);
    // With a valid index of this model, no camera means a server row, so index.row() picks the
    // server.
    if (!camera) {
        const ServerRecord& server = m_servers[static_cast<std::size_t>(index.row())].server;
        // The address stands in the number column only; the name cell of a server row stays empty.
        if (role == Qt::DisplayRole && index.column() == kNumberColumn)
            return QStringLiteral("%1:%2").arg(FromLocal8Bit(server.Address)).arg(server.Port);
        if (role == CameraRole)
            return 0;
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole: return index.column() == kNumberColumn ? QVariant(camera->number) : QVariant(camera->name);
    // The state's colour goes beside the number, not the name, which is why SetServers signals a
    // new state on the number column.
    case Qt::DecorationRole: return index.column() == kNumberColumn ? QVariant(StateColor(camera->state)) : QVariant();
    case CameraRole: return camera->number;
    case StateRole: return camera->state;
    default: return QVariant();
    }
}

Qt::ItemFlags CameraListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace cameralist
