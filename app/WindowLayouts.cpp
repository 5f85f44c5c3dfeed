/*
 * Captures the open camera windows into named layouts, and rebuilds a layout by closing every
 * window, rewriting the remembered window settings and showing its cameras again. The layouts live
 * in the settings store's own list, which is searched and edited in place; names are kept and
 * compared in their local 8-bit form. Saving and removing both change that list, write the
 * settings and then hand the menus the new names, in that order. Opening only reads the list.
 */
#include "WindowLayouts.h"

#include "app/CameraWindowNotes.h"
#include "app/DeskMenus.h"
#include "app/ServerCoordinator.h"
#include "app/SettingsStore.h"
#include "config/LocalText.h"
#include "video/DesktopWindows.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/PictureZoom.h"
#include "video/WindowArrangement.h"

#include <algorithm>
#include <memory>

namespace controller {

namespace {

// How long a window of a layout says that it could not open in the archive.
constexpr int kNoArchiveTextMs = 15000;

// Compares the exact bytes, so case matters. Returns end() when nothing matches, which callers
// must check before using the result.
std::vector<WindowLayout>::iterator Find(std::vector<WindowLayout>& layouts, const std::string& name)
{
    return std::find_if(layouts.begin(), layouts.end(), [&name](const WindowLayout& l) { return l.Name == name; });
}

// The window's place and state as a layout keeps them.
LayoutWindow Captured(int camera, const ServerEntry& entry, DialogCameraView& window)
{
    LayoutWindow w;
    w.Camera = camera;
    w.Address = entry.server.Address;
    // Without an address the port stays at its default, and Open does not try to match a server
    // for this window.
    if (!w.Address.empty())
        w.Port = entry.server.Port;
    const CameraWindowSettings s = window.CurrentSettings();
    w.X = s.X;
    w.Y = s.Y;
    w.Width = s.Width;
    w.Height = s.Height;
    // Any state other than ArchiveLive counts as archive.
    w.Mode = window.State() == ArchiveLive ? LayoutMode::Live : LayoutMode::Archive;
    // A position of zero or less is left out; Open then passes 0 as the time.
    if (w.Mode == LayoutMode::Archive && window.ArchiveCurrent() > 0)
        w.ArchiveTime = window.ArchiveCurrent();
    const ZoomView zoom = window.Zoom();
    // A factor of 1 or less is not stored, and its centre is dropped with it: factor 1 centred at
    // 0.3 comes back as 1 at 0.5, while factor 2 at 0.3 comes back unchanged.
    if (zoom.factor > 1) {
        w.Zoom = zoom.factor;
        w.ZoomX = zoom.centreX;
        w.ZoomY = zoom.centreY;
    }
    return w;
}

} // namespace

WindowLayouts::WindowLayouts(DeskMenus& menus, DialogCameraViewManager& windows, ServerCoordinator& servers,
                             SettingsStore& settings, QWidget* mainWindow)
    : m_menus(menus), m_windows(windows), m_servers(servers), m_settings(settings), m_mainWindow(mainWindow)
{
    connect(&menus, &DeskMenus::SignalArrange, this, &WindowLayouts::Arrange);
    connect(&menus, &DeskMenus::SignalSaveLayout, this, &WindowLayouts::Save);
    connect(&menus, &DeskMenus::SignalOpenLayout, this, &WindowLayouts::Open);
    connect(&menus, &DeskMenus::SignalRemoveLayout, this, &WindowLayouts::Remove);
    // The list is read once here, so layouts must already be in the settings by now; ones added
    // later show only after the next Save or Remove.
    ListNames();
}

void WindowLayouts::Arrange(int side)
{
    // Beside the main window's menus and window commands, which stay
    // reachable.
    window_arrangement::ArrangeWindows(m_windows, desktop::FreeArea(m_mainWindow), side);
}

void WindowLayouts::Save(const QString& name)
{
    WindowLayout layout;
    layout.Name = ToLocal8Bit(name);
    for (const auto& [camera, entry] : m_windows.OpenWindowServers())
        if (const std::shared_ptr<DialogCameraView> window = m_windows.Window(camera))
            layout.Windows.push_back(Captured(camera, entry, *window));
    std::vector<WindowLayout>& layouts = m_settings.Settings().Layouts;
    // Overwriting in place keeps the layout's position in the list and keeps names unique, which
    // Find and Remove rely on as they take the first match.
    const auto known = Find(layouts, layout.Name);
    if (known != layouts.end())
        *known = layout;
    else
        layouts.push_back(layout);
    m_settings.SaveNow();
    ListNames();
}

bool WindowLayouts::Open(const QString& name)
{
    std::vector<WindowLayout>& layouts = m_settings.Settings().Layouts;
    const auto found = Find(layouts, ToLocal8Bit(name));
    if (found == layouts.end())
        return false;
    // A copy, because the reference into the settings list would not survive a layout being added
    // or erased while windows close and open.
    const WindowLayout layout = *found;
    // Closed as the user closes them: each remembers its own geometry.
    for (int camera : m_windows.OpenCameras())
        if (const std::shared_ptr<DialogCameraView> window = m_windows.Window(camera))
            window->close();
    // They open where the layout puts them, as remembered windows do.
    std::vector<CameraWindowSettings> remembered = m_windows.CollectWindowSettings();
    // Only the layout's cameras are changed; the remembered settings of other cameras go back as
    // collected.
    for (const LayoutWindow& w : layout.Windows) {
        auto it = std::find_if(remembered.begin(), remembered.end(),
                               [&w](const CameraWindowSettings& s) { return s.Camera == w.Camera; });
        if (it == remembered.end()) {
            remembered.emplace_back();
            // Taken anew, since emplace_back may reallocate and invalidate the old iterator.
            it = remembered.end() - 1;
            it->Camera = w.Camera;
        }
        it->X = w.X;
        it->Y = w.Y;
        it->Width = w.Width;
        it->Height = w.Height;
        it->Zoom = w.Zoom.value_or(1);
        it->ZoomX = w.Zoom ? w.ZoomX : 0.5;
        it->ZoomY = w.Zoom ? w.ZoomY : 0.5;
    }
    // Must precede ShowCameraWindow below, or the windows would open at their former places.
    m_windows.SetWindowSettings(remembered);
    const std::vector<ServerRecord>& active = m_servers.ActiveServers();
    for (const LayoutWindow& w : layout.Windows) {
        m_windows.ShowCameraWindow(w.Camera, m_mainWindow);
        // A window saved without an address matches no server and goes to PostWindowInfoTask.
        const auto server = std::find_if(active.begin(), active.end(), [&w](const ServerRecord& s) {
            return !w.Address.empty() && ServerKey(s.Address, s.Port) == ServerKey(w.Address, w.Port);
        });
        if (server != active.end()) {
            ServerEntry entry;
            entry.server = *server;
            // Address "cam1" with port 9000 gives "cam1:9000".
            entry.text = server->Address + ":" + std::to_string(server->Port);
            m_windows.SetCameraServerInfo(w.Camera, entry);
        } else {
            m_servers.PostWindowInfoTask(w.Camera);
        }
        if (const std::shared_ptr<DialogCameraView> window = m_windows.Window(w.Camera)) {
            window->SetZoom({w.Zoom.value_or(1), w.Zoom ? w.ZoomX : 0.5, w.Zoom ? w.ZoomY : 0.5});
            // In the archive at the moment it showed (once the archive's
            // bounds are known), beside the layout's other archive windows;
            // where the archive is off, live, and the window says why.
            if (w.Mode == LayoutMode::Archive &&
                !m_windows.ShowCameraWindowInArchive(w.Camera, w.ArchiveTime.value_or(0), m_mainWindow, true))
                m_windows.ShowBottomText(w.Camera,
                                         tr("Просмотр архива отключён в настройках: окно показывает живое видео"),
                                         kNoArchiveTextMs, true);
        }
    }
    return true;
}

void WindowLayouts::Remove(const QString& name)
{
    std::vector<WindowLayout>& layouts = m_settings.Settings().Layouts;
    const auto found = Find(layouts, ToLocal8Bit(name));
    // An unknown name leaves the settings unwritten and the menus untouched.
    if (found == layouts.end())
        return;
    layouts.erase(found);
    m_settings.SaveNow();
    ListNames();
}

QStringList WindowLayouts::Names() const
{
    QStringList names;
    for (const WindowLayout& layout : m_settings.Settings().Layouts)
        names << FromLocal8Bit(layout.Name);
    return names;
}

void WindowLayouts::ListNames()
{
    m_menus.SetLayoutNames(Names());
}

} // namespace controller
