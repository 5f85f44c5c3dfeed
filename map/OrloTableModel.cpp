/*
 * Presents a list of server records as an editable table, working on its own copy of them. Views
 * read through data and write through setData with the edit role, while insertRows and removeRows
 * change the list between the begin and end calls that Qt requires. AppendServer takes the same
 * insert and edit path, so attached views are told of the new row. ServerRecords hands back a copy
 * of the list as edited.
 */
#include "OrloTableModel.h"

#include "config/LocalText.h"
#include "wire/OrloLimits.h"

#include <algorithm>

namespace {

// What the password column shows instead of the password.
const char kPasswordMask[] = "********";

} // namespace

OrloTableModel::OrloTableModel(const std::vector<ServerRecord>& servers, QObject* parent)
    : QAbstractTableModel(parent), m_servers(servers)
{
}

int OrloTableModel::rowCount(const QModelIndex& parent) const
{
    // A table: only the root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_servers.size());
}

int OrloTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

bool OrloTableModel::HasRow(const QModelIndex& index) const
{
    // Guards the vector access in data and setData: an index of another model, or one whose row
    // has since been removed, is refused. The column is left to the callers' switches.
    return index.isValid() && index.model() == this && index.row() >= 0 &&
           index.row() < static_cast<int>(m_servers.size());
}

QVariant OrloTableModel::data(const QModelIndex& index, int role) const
{
    if (!HasRow(index) || role != Qt::DisplayRole)
        return QVariant();
    const ServerRecord& server = m_servers[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case ColumnAddress: return FromLocal8Bit(server.Address);
    case ColumnPort: return server.Port;
    // The mask is the same for every row, so neither the length of a password nor its absence
    // shows.
    case ColumnPassword: return QString::fromLatin1(kPasswordMask);
    default: return QVariant();
    }
}

bool OrloTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !HasRow(index))
        return false;
    ServerRecord& server = m_servers[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case ColumnAddress: server.Address = ToLocal8Bit(value.toString()); break;
    case ColumnPort: server.Port = value.toInt(); break;
    // The password is kept in the record's Username field, and AppendServer reads it from there
    // too.
    case ColumnPassword: server.Username = ToLocal8Bit(value.toString()); break;
    default: break;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant OrloTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColumnAddress: return tr("Адрес сервера");
    case ColumnPort: return tr("Порт");
    case ColumnPassword: return tr("Пароль");
    case ColumnStatus: return tr("Статус соединения");
    default: return QVariant();
    }
}

bool OrloTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    // The view must be told of exactly the rows that appear, so a place
    // outside the list or a count below one inserts nothing.
    if (parent.isValid() || count < 1 || row < 0 || row > rowCount())
        return false;
    ServerRecord fresh;
    fresh.Port = orlo_limits::kDefaultPort;
    fresh.Traffic = orlo_limits::kLinkBandwidth;
    fresh.Status = 0;
    // Qt takes the first and the last new row, both inclusive: 2 rows inserted at 3 are announced
    // as 3 to 4.
    beginInsertRows(parent, row, row + count - 1);
    m_servers.insert(m_servers.begin() + row, static_cast<std::size_t>(count), fresh);
    endInsertRows();
    return true;
}

bool OrloTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // Rows past the end are skipped: only the rows that exist are announced
    // and removed.
    if (parent.isValid() || row < 0 || count < 1 || row >= rowCount())
        return true;
    // The last row is inclusive: with 5 rows, removing 4 from row 3 gives min(7, 5) - 1 = 4, so
    // rows 3 and 4 go. The erase below adds 1 because its end is exclusive.
    const int last = std::min(row + count, rowCount()) - 1;
    beginRemoveRows(parent, row, last);
    m_servers.erase(m_servers.begin() + row, m_servers.begin() + last + 1);
    endRemoveRows();
    return true;
}

Qt::ItemFlags OrloTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool OrloTableModel::AppendServer(const ServerRecord& server)
{
    const int row = rowCount();
    // The row has to exist first, since setData refuses an index without one.
    insertRows(row, 1);
    setData(index(row, ColumnAddress), FromLocal8Bit(server.Address), Qt::EditRole);
    setData(index(row, ColumnPort), server.Port, Qt::EditRole);
    setData(index(row, ColumnPassword), FromLocal8Bit(server.Username), Qt::EditRole);
    return true;
}

std::vector<ServerRecord> OrloTableModel::ServerRecords() const
{
    return m_servers;
}
