/*
 * Finds the server of a camera and opens a clip export dialog for it. A request from a window
 * tries the server that window already has, one from the journal tries the known servers by name,
 * and both fall back to asking the coordinator, whose answer comes through a callback. Configure
 * has to run before a request, because a dialog takes the folder and probe setup as they are when
 * it opens.
 */
#include "ClipExports.h"

#include "app/ServerCoordinator.h"
#include "config/LocalText.h"
#include "journal/JournalEvent.h"
#include "video/ClipExportDialog.h"
#include "video/DialogCameraViewManager.h"

#include <QMessageBox>
#include <QPointer>

namespace controller {

namespace {

// How long a camera's coding is waited for: a server still being connected
// to (at start) answers within this.
constexpr int kCodingDeadlineMs = 15000;

} // namespace

ClipExports::ClipExports(QWidget* parent, ServerCoordinator& servers, DialogCameraViewManager& windows,
                         std::function<std::vector<ServerRecord>()> knownServers)
    : m_parent(parent), m_servers(servers), m_windows(windows), m_knownServers(std::move(knownServers))
{
}

void ClipExports::Configure(const QString& folder, const clip_export::ProbeSetup& probe)
{
    m_folder = folder;
    m_probe = probe;
}

void ClipExports::ExportFromWindow(int camera, double time)
{
    for (const auto& [windowCamera, entry] : m_windows.OpenWindowServers())
        if (windowCamera == camera && !entry.server.Address.empty()) {
            Open(camera, time, entry.server);
            return;
        }
    OpenWhenFound(camera, time);
}

void ClipExports::ExportFromEvent(int camera, qint64 timeMs, const QString& server)
{
    const double time = journal::MsToOleDate(timeMs);
    if (const std::optional<ServerRecord> named = Named(server))
        Open(camera, time, *named);
    else
        OpenWhenFound(camera, time);
}

std::optional<ServerRecord> ClipExports::Named(const QString& server) const
{
    if (server.isEmpty())
        return std::nullopt;
    // The first match is taken, so the order of the known servers decides whose password is used.
    // The text is compared whole: address Host with port 7000 matches host:7000.
    for (const ServerRecord& s : m_knownServers())
        if (QString::compare(FromLocal8Bit(s.Address) + ':' + QString::number(s.Port), server, Qt::CaseInsensitive) ==
            0)
            return s;
    return std::nullopt;
}

void ClipExports::OpenWhenFound(int camera, double time)
{
    // The answer may arrive after this object is destroyed, so the callback holds a guarded
    // pointer and then does nothing.
    QPointer<ClipExports> self(this);
    m_servers.FindCameraServer(camera, [self, camera, time](std::optional<ServerRecord> server) {
        if (!self)
            return;
        if (server)
            self->Open(camera, time, *server);
        else
            self->SayNoServer(camera);
    });
}

void ClipExports::Open(int camera, double time, const ServerRecord& server)
{
    clip_export::Source source;
    source.camera = camera;
    source.server = server;
    source.time = time;
    source.coding = m_servers.CameraVideoCoding(camera);
    auto* dialog = new ClipExportDialog(source, m_probe, m_folder, m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A camera no window has shown: its coding (and so the clip's suffix)
    // is learned before the name is taken as proposed.
    if (source.coding == VideoCoding::Unknown) {
        // Put into the waiting state before the question is asked, so that an answer given at once
        // would find the dialog ready for it.
        dialog->AwaitCoding();
        // The dialog deletes itself when closed, which may happen before the coding is learned;
        // the guarded pointer then turns null.
        QPointer<ClipExportDialog> shown(dialog);
        m_servers.LearnCameraCoding(camera, kCodingDeadlineMs, [shown](VideoCoding coding) {
            if (shown)
                shown->SetCoding(coding);
        });
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void ClipExports::SayNoServer(int camera)
{
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Экспорт фрагмента"),
                                tr("Камера %1 не найдена на серверах: экспорт невозможен").arg(camera), QMessageBox::Ok,
                                m_parent);
    // Shown without a nested event loop, so the call returns at once and the box has to delete
    // itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace controller
