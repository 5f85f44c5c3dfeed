#pragma once

#include "config/ServerRecord.h"
#include "video/ClipExportRun.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class DialogCameraViewManager;
class QWidget;

namespace controller {

class ServerCoordinator;

// Opens a clip export dialog ("Экспорт фрагмента") for a camera window in
// the archive or a journal event, with the camera's server and password
// found in the program's server lists, else asked of the link. Each request
// gets a dialog of its own, so several exports may run at once.
class ClipExports : public QObject
{
    Q_OBJECT

public:
    // parent: the dialogs' owner. knownServers: the servers the program holds with their passwords (the
    // link's and the settings').
    ClipExports(QWidget* parent, ServerCoordinator& servers, DialogCameraViewManager& windows,
                std::function<std::vector<ServerRecord>()> knownServers);

    // Where the dialogs propose files, and how they run orlo-probe.
    void Configure(const QString& folder, const clip_export::ProbeSetup& probe);

    // A camera window in the archive asked, at `time` (an OLE date).
    void ExportFromWindow(int camera, double time);
    // A journal row asked: the event's time (journal milliseconds) and its
    // server ("host:port", may be empty).
    void ExportFromEvent(int camera, qint64 timeMs, const QString& server);

private:
    // The server named "host:port" among the known servers.
    std::optional<ServerRecord> Named(const QString& server) const;
    // Asks the link for the camera's server, then opens the dialog.
    void OpenWhenFound(int camera, double time);
    void Open(int camera, double time, const ServerRecord& server);
    void SayNoServer(int camera);

    QWidget* m_parent;
    ServerCoordinator& m_servers;
    DialogCameraViewManager& m_windows;
    std::function<std::vector<ServerRecord>()> m_knownServers;
    QString m_folder;
    clip_export::ProbeSetup m_probe;
};

} // namespace controller
