#pragma once

#include "config/ServerRecord.h"

#include <QAbstractTableModel>

#include <vector>

// The video servers of the settings dialog, one row per server: address,
// port and a masked password. Edits arrive through setData with the edit
// role; the password itself is never given out by data().
class OrloTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColumnAddress = 0,
        ColumnPort = 1,
        ColumnPassword = 2,
        ColumnStatus = 3, // has a header text, but lies past columnCount
    };
    static constexpr int kColumnCount = 3;

    explicit OrloTableModel(const std::vector<ServerRecord>& servers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Adds a row at the end with the server's address, port and password.
    bool AppendServer(const ServerRecord& server);
    std::vector<ServerRecord> ServerRecords() const;

private:
    bool HasRow(const QModelIndex& index) const;

    std::vector<ServerRecord> m_servers;
};
