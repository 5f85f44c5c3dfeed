#pragma once

#include "cameralist/CameraListModel.h"

#include <QDockWidget>

#include <vector>

class QLineEdit;
class QTreeView;

namespace cameralist {

class CameraFilterModel;

// The dock "Камеры" of the main window: a filter field above the tree of
// servers and their cameras. Double-click or Enter on a camera asks for its
// window; the camera whose row is current is told, so that the map can
// show it.
class CameraListDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit CameraListDock(QWidget* parent = nullptr);

    // The servers and cameras now; the current camera stays current.
    void SetServers(std::vector<ListedServer> servers);
    CameraListModel* Model() const { return m_model; }
    QTreeView* Tree() const { return m_tree; }
    QLineEdit* Filter() const { return m_filter; }
    // The camera of the current row, or 0.
    int CurrentCamera() const { return m_current; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Open the camera's window; the camera is on that server.
    void SignalOpenCamera(int camera, const ServerRecord& server);
    // Another camera's row became current (0: none).
    void SignalCurrentCamera(int camera);

private:
    void OnActivated(const QModelIndex& index);
    void OnCurrentChanged(const QModelIndex& current);
    void FilterChanged(const QString& text);
    // Every server open, the current camera's row current again.
    void LaidOut();

    CameraListModel* m_model;
    CameraFilterModel* m_filtered;
    QLineEdit* m_filter;
    QTreeView* m_tree;
    int m_current = 0;
    bool m_layingOut = false;
};

} // namespace cameralist
