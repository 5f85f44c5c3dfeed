#pragma once

#include "config/CameraStates.h"
#include "config/ServerRecord.h"

#include <QAbstractItemModel>
#include <QString>

#include <vector>

namespace cameralist {

// One camera of a server as the list shows it.
struct ListedCamera
{
    int number = 0; // 1-based
    QString name;   // the server's name for the camera
    int state = camera_state::kNotWorking;
};

// A server with its cameras, in number order.
struct ListedServer
{
    ServerRecord server;
    std::vector<ListedCamera> cameras;
};

// The cameras of every server, as a tree: a row per server ("host:port")
// with a row per camera below it (its number with the colour of its state,
// as the map's icons show it, and its name).
class CameraListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column
    {
        kNumberColumn,
        kNameColumn,
        kColumnCount,
    };
    enum Role
    {
        CameraRole = Qt::UserRole + 1, // the camera's number; 0 on a server row
        StateRole,                     // the camera's state code (camera_state::Code)
    };

    explicit CameraListModel(QObject* parent = nullptr);

    // The servers and cameras now: rows whose servers and cameras stay
    // only change their texts and colours, anything else lays the list out
    // anew (the model is reset).
    void SetServers(std::vector<ListedServer> servers);
    const std::vector<ListedServer>& Servers() const { return m_servers; }

    // The first row of the camera (column 0), or an invalid index.
    QModelIndex CameraIndex(int camera) const;
    // The server of a camera's row, or null for a server's row.
    const ServerRecord* ServerOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The camera of a camera row, or null.
    const ListedCamera* CameraOf(const QModelIndex& index) const;
    bool SameLayout(const std::vector<ListedServer>& servers) const;

    std::vector<ListedServer> m_servers;
};

} // namespace cameralist
