#include "DialogCameraViewManager.h"

#include "serverlink/IOrloServerManager.h"
#include "utils/ThreadPool.h"
#include "video/CameraViewRelay.h"
#include "video/DesktopWindows.h"
#include "video/DialogCameraView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace {

std::unique_ptr<utils::ThreadPool> g_videoPool;

} // namespace

utils::ThreadPool* VideoTaskPool()
{
    return g_videoPool.get();
}

DialogCameraViewManager::DialogCameraViewManager(QObject* parent, std::shared_ptr<IOrloServerManager> link)
    : QObject(parent), m_link(std::move(link)), m_archive(m_link, *this, &FrameConsumer, this)
{
    qRegisterMetaType<CameraWindowSettings>("CameraWindowSettings");
    g_videoPool = std::make_unique<utils::ThreadPool>(1);
    CameraViewRelay::Instance().SetManager(this);
    m_archive.PostInfoPoll(true);
    m_archive.PostModePoll();
    connect(this, &DialogCameraViewManager::SignalNewArchiveInfo, this, &DialogCameraViewManager::OnNewArchiveInfo);
    connect(this, &DialogCameraViewManager::SignalNewArchiveState, this, &DialogCameraViewManager::OnNewArchiveState);
}

DialogCameraViewManager::~DialogCameraViewManager()
{
    disconnect(this, nullptr, this, nullptr);
    g_videoPool.reset();
    CameraViewRelay::Instance().SetManager(nullptr);
    UnsubscribeAll();
    std::vector<WindowRecord> records;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        records.swap(m_records);
        std::fill(std::begin(m_corners), std::end(m_corners), 0);
        m_archive.SetCursor(0);
    }
    m_link.reset();
}

double DialogCameraViewManager::ArchiveCursor() const
{
    return m_archive.Cursor();
}

int DialogCameraViewManager::Reserved(int)
{
    return 0;
}

void DialogCameraViewManager::SetDefaultWindowSize(int width, int height)
{
    const QRect screen = desktop::PrimaryScreenGeometry();
    m_defaultWidth = std::min(std::max(width, 20), screen.width());
    m_defaultHeight = std::min(std::max(height, 20), screen.height());
}

void DialogCameraViewManager::SetArchiveControlsEnabled(bool enabled)
{
    m_archiveControls = enabled;
}

void DialogCameraViewManager::SetWindowSettings(const std::vector<CameraWindowSettings>& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
}

CameraWindowSettings DialogCameraViewManager::SettingsFor(int camera)
{
    for (const CameraWindowSettings& s : m_settings)
        if (s.Camera == camera)
            return s;
    CameraWindowSettings s;
    s.Camera = camera;
    m_settings.push_back(s);
    return s;
}

void DialogCameraViewManager::RememberSettings(const CameraWindowSettings& settings)
{
    for (CameraWindowSettings& s : m_settings)
        if (s.Camera == settings.Camera) {
            s = settings;
            return;
        }
}

std::shared_ptr<DialogCameraView> DialogCameraViewManager::CreateCameraWindow(const CameraWindowSettings& settings,
                                                                              int camera, QWidget* parent)
{
    std::shared_ptr<DialogCameraView> window;
    bool created = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const WindowRecord& r : m_records)
            if (r.camera == camera)
                window = r.window;
        if (!window) {
            created = true;
            // A window may be released inside its own close handling: it is
            // destroyed from the event loop.
            window.reset(new DialogCameraView(settings, camera, m_defaultWidth, m_defaultHeight, m_archiveControls,
                                              this, parent),
                         [](DialogCameraView* w) { w->deleteLater(); });
            WindowRecord record;
            record.window = window;
            record.camera = camera;
            m_records.push_back(record);
            connect(window.get(), &DialogCameraView::SignalClosing, this,
                    &DialogCameraViewManager::SlotOnCameraViewClosing);
            window->installEventFilter(this);
        }
    }
    PostTelemetryCheck(camera);
    if (created)
        emit SignalWindowsChanged();
    return window;
}

std::shared_ptr<DialogCameraView> DialogCameraViewManager::Window(int camera)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records)
        if (r.camera == camera)
            return r.window;
    return nullptr;
}

void DialogCameraViewManager::OpenOrShow(int camera, QWidget* parent, bool mayClose)
{
    if (std::shared_ptr<DialogCameraView> window = Window(camera)) {
        if (window->windowState() & Qt::WindowMinimized) {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
            return;
        }
        if (!mayClose) {
            window->show();
            return;
        }
        const CameraWindowSettings s = window->CurrentSettings();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            RememberSettings(s);
        }
        if (m_link) {
            m_link->UnsubscribeArchive(camera, &FrameConsumer, this);
            m_link->UnsubscribeLive(camera, &FrameConsumer, this);
        }
        RemoveRecord(camera);
        return;
    }
    CameraWindowSettings s;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        s = SettingsFor(camera);
        if (s.Width == 0 || s.Height == 0) {
            const int corner =
                static_cast<int>(std::min_element(std::begin(m_corners), std::end(m_corners)) - std::begin(m_corners));
            ++m_corners[corner];
            const QRect screen = desktop::PrimaryScreenGeometry();
            const int sw = screen.width(), sh = screen.height();
            const int dw = m_defaultWidth, dh = m_defaultHeight;
            const QPoint corners[4] = {{160, 0}, {160, sh - dh - 100}, {sw - dw, 0}, {sw - dw, sh - dh - 100}};
            s.X = corners[corner].x();
            s.Y = corners[corner].y();
            s.Width = dw;
            s.Height = dh;
        }
    }
    std::shared_ptr<DialogCameraView> window = CreateCameraWindow(s, camera, parent);
    if (m_link) {
        m_link->UnsubscribeArchive(camera, &FrameConsumer, this);
        m_link->SubscribeLive(camera, nullptr, 0, 25, &FrameConsumer, this);
    }
    window->show();
}

void DialogCameraViewManager::ToggleCameraWindow(int camera, QWidget* parent)
{
    OpenOrShow(camera, parent, true);
}

void DialogCameraViewManager::ShowCameraWindow(int camera, QWidget* parent)
{
    OpenOrShow(camera, parent, false);
}

int DialogCameraViewManager::RemoveRecord(int camera)
{
    std::shared_ptr<DialogCameraView> window;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_records.begin(), m_records.end(),
                               [camera](const WindowRecord& r) { return r.camera == camera; });
        if (it == m_records.end())
            return -1;
        window = std::move(it->window);
        m_records.erase(it);
        if (m_records.empty())
            m_archive.SetCursor(0);
    }
    // The window may be the caller (through its close handling): it is hidden
    // now and destroyed from the event loop once the last share goes.
    window->removeEventFilter(this);
    window->hide();
    emit SignalWindowsChanged();
    return 0;
}

void DialogCameraViewManager::SlotOnCameraViewClosing(CameraWindowSettings settings)
{
    if (m_link) {
        m_link->UnsubscribeArchive(settings.Camera, &FrameConsumer, this);
        m_link->UnsubscribeLive(settings.Camera, &FrameConsumer, this);
    }
    RemoveRecord(settings.Camera);
    std::lock_guard<std::mutex> lock(m_mutex);
    RememberSettings(settings);
}

void DialogCameraViewManager::UnsubscribeAll()
{
    const std::vector<int> cameras = OpenCameras();
    if (!m_link)
        return;
    for (int camera : cameras) {
        m_link->UnsubscribeArchive(camera, &FrameConsumer, this);
        m_link->UnsubscribeLive(camera, &FrameConsumer, this);
    }
}

void DialogCameraViewManager::CloseAll()
{
    UnsubscribeAll();
    CollectWindowSettings();
    std::vector<WindowRecord> records;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::fill(std::begin(m_corners), std::end(m_corners), 0);
        records.swap(m_records);
        m_archive.SetCursor(0);
    }
    for (WindowRecord& r : records) {
        r.window->removeEventFilter(this);
        r.window->hide();
    }
    if (!records.empty())
        emit SignalWindowsChanged();
}

bool DialogCameraViewManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        emit SignalWindowsChanged();
    return QObject::eventFilter(watched, event);
}

std::vector<CameraWindowSettings> DialogCameraViewManager::CollectWindowSettings()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records)
        RememberSettings(r.window->CurrentSettings());
    return m_settings;
}

std::vector<int> DialogCameraViewManager::OpenCameras()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> cameras;
    for (const WindowRecord& r : m_records)
        cameras.push_back(r.camera);
    return cameras;
}

std::vector<int> DialogCameraViewManager::CamerasWithoutInfo()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> cameras;
    for (const WindowRecord& r : m_records)
        if (!r.window->HasInfo())
            cameras.push_back(r.camera);
    return cameras;
}

std::vector<std::pair<int, ServerEntry>> DialogCameraViewManager::OpenWindowServers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<int, ServerEntry>> servers;
    for (const WindowRecord& r : m_records)
        servers.emplace_back(r.camera, r.entry);
    return servers;
}

int DialogCameraViewManager::SetCameraServerInfo(int camera, const ServerEntry& entry)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto r = std::find_if(m_records.begin(), m_records.end(),
                                    [camera](const WindowRecord& record) { return record.camera == camera; });
        if (r == m_records.end())
            return -1;
        r->entry = entry;
        emit r->window->SignalNewInfo(QString::fromUtf8(entry.text.c_str()));
    }
    // The window's server is remembered with it.
    emit SignalWindowsChanged();
    return 0;
}

void DialogCameraViewManager::ShowBottomText(int camera, const QString& text, int durationMs)
{
    if (text.isEmpty() || durationMs == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (WindowRecord& r : m_records)
        if (r.camera == camera) {
            emit r.window->SignalNewBottomText(text, static_cast<uint>(durationMs));
            return;
        }
}

void DialogCameraViewManager::ShowNoPictureText(int camera, const QString& text, bool fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (WindowRecord& r : m_records)
        if (r.camera == camera) {
            emit r.window->SignalNewNoPictureText(text, fault);
            return;
        }
}

void DialogCameraViewManager::HideShowAll()
{
    // Asked of the display before the lock is taken.
    const bool windowManager = desktop::WindowManagerRunning();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A window counts as minimised by its minimised bit alone: a maximised
    // window keeps its maximised bit while minimised, and counting it as
    // shown would minimise all windows again and again, never showing them.
    bool anyNotMinimised = false;
    for (const WindowRecord& r : m_records)
        if (!(r.window->windowState() & Qt::WindowMinimized))
            anyNotMinimised = true;
    for (const WindowRecord& r : m_records)
        desktop::SetMinimised(r.window.get(), anyNotMinimised, windowManager);
}

int DialogCameraViewManager::EnableTelemetry(int camera, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records)
        if (r.camera == camera) {
            emit r.window->SignalEnableTelemetry(on);
            return 0;
        }
    return -1;
}

int DialogCameraViewManager::DeliverFrame(int camera, double time, QImage& image, bool copy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records) {
        if (r.camera != camera || !r.window)
            continue;
        const int state = r.window->State();
        if (state == ArchiveLive) {
            emit r.window->SignalNewLiveCurrent(time);
            m_lastLiveTime = time;
        } else {
            emit r.window->SignalNewArchiveCurrent(time);
            m_archive.SetCursor(time);
        }
        r.window->SetFrame(image, camera, state, time, copy);
        return 1;
    }
    return 0;
}

int DialogCameraViewManager::FrameConsumer(int camera, double time, int width, int height, int byteCount, int format,
                                           const unsigned char* data, void*)
{
    if (byteCount == 0 || !data || width == 0 || height == 0)
        return 0;
    if (format == 3) {
        if (width < 0 || height < 0 || static_cast<long long>(width) * height * 3 > byteCount)
            return 0;
        QImage image(data, width, height, width * 3, QImage::Format_RGB888);
        CameraViewRelay::Instance().DeliverFrame(camera, time, image, true);
    } else if (format == 1) {
        QImage image = QImage::fromData(data, byteCount, "JPG");
        if (!image.isNull())
            CameraViewRelay::Instance().DeliverFrame(camera, time, image, false);
    }
    return 0;
}
