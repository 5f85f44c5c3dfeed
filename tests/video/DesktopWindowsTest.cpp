// Camera windows on a real X server (a virtual one, see
// tests/support/run-on-virtual-display), with a window manager that follows
// the freedesktop window-manager hints or with none: what the X server
// says of the windows (mapped, WM_STATE, _NET_WM_STATE_HIDDEN, the frame)
// after "show/hide windows", a window's own minimise and a placement at the
// screen's edge.

#include "support/DesktopSupport.h"

#include "video/DesktopWindows.h"
#include "video/DialogCameraTele.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/DialogCameraViewManager.h"

#include <QApplication>
#include <QMainWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using desktop_test::XWindowState;

namespace {

constexpr int kDeadlineMs = 10000;

bool Shown(const XWindowState& s)
{
    return s.viewable && !s.hidden && (!desktop_test::WindowManagerExpected() || s.wmState == "Normal");
}

// Minimised: unmapped, and where a window manager runs, iconic and marked
// hidden.
bool Minimised(const XWindowState& s)
{
    if (s.viewable)
        return false;
    return !desktop_test::WindowManagerExpected() || (s.wmState == "Iconic" && s.hidden);
}

} // namespace

class DesktopWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        // The test ends each window's life itself.
        qApp->setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        m_main = std::make_unique<QMainWindow>();
        m_main->setWindowTitle("Loktara");
        m_main->resize(600, 400);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        m_manager = std::make_unique<DialogCameraViewManager>(m_main.get(), nullptr);
    }

    void cleanup()
    {
        m_manager->CloseAll();
        m_manager.reset();
        m_main.reset();
    }

    void WindowManagerIsSeen() { QCOMPARE(desktop::WindowManagerRunning(), desktop_test::WindowManagerExpected()); }

    // "Show/hide windows" takes every camera window off the screen, leaves
    // the main window alone, and brings them all back.
    void ShowHideWindowsUnmapsAndMapsEveryCameraWindow()
    {
        const QList<WId> windows = OpenWindows({1, 2, 3});
        for (WId id : windows)
            QTRY_VERIFY_WITH_TIMEOUT(Shown(desktop_test::StateOf(id)), kDeadlineMs);

        m_manager->HideShowAll();
        for (WId id : windows)
            QTRY_VERIFY2_WITH_TIMEOUT(Minimised(desktop_test::StateOf(id)),
                                      qPrintable(desktop_test::StateOf(id).ToString()), kDeadlineMs);
        QVERIFY2(Shown(desktop_test::StateOf(m_main->winId())), "the main window went with them");

        m_manager->HideShowAll();
        for (WId id : windows)
            QTRY_VERIFY2_WITH_TIMEOUT(Shown(desktop_test::StateOf(id)),
                                      qPrintable(desktop_test::StateOf(id).ToString()), kDeadlineMs);
        QVERIFY(Shown(desktop_test::StateOf(m_main->winId())));
    }

    // A window's own minimise (the window manager's button, here its
    // request) minimises that window alone, its PTZ panel with it; clicking
    // its camera again brings it back.
    void MinimisingOneWindowLeavesTheOthers()
    {
        if (!desktop_test::WindowManagerExpected())
            QSKIP("without a window manager a window has no minimise button");
        const QList<WId> windows = OpenWindows({4, 5});
        auto window = m_manager->Window(4);
        window->EnableTelemetry(true); // no link to ask
        window->Form().pushButtonToggleControls->click();
        window->Form().buttonTelemetry->click();
        QVERIFY(window->Tele());
        const WId tele = window->Tele()->winId();
        for (WId id : windows)
            QTRY_VERIFY_WITH_TIMEOUT(Shown(desktop_test::StateOf(id)), kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(desktop_test::StateOf(tele).viewable, kDeadlineMs);

        QVERIFY(desktop_test::Run({"xdotool", "windowminimize", QString::number(windows[0])}).ok);
        QTRY_VERIFY2_WITH_TIMEOUT(Minimised(desktop_test::StateOf(windows[0])),
                                  qPrintable(desktop_test::StateOf(windows[0]).ToString()), kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->windowState() & Qt::WindowMinimized, kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!desktop_test::StateOf(tele).viewable, kDeadlineMs);
        QVERIFY(Shown(desktop_test::StateOf(windows[1])));
        QVERIFY(Shown(desktop_test::StateOf(m_main->winId())));

        m_manager->ToggleCameraWindow(4, m_main.get());
        QTRY_VERIFY_WITH_TIMEOUT(Shown(desktop_test::StateOf(windows[0])), kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(desktop_test::StateOf(tele).viewable, kDeadlineMs);
        QCOMPARE(m_manager->OpenCameras().size(), std::size_t(2));
    }

    // A window remembered at the screen's bottom-right corner is placed
    // whole on the screen, the frame the window manager draws included.
    void WindowAtTheCornerIsWhollyOnTheScreenFrameIncluded()
    {
        const QRect screen = desktop_test::ScreenGeometry();
        CameraWindowSettings s;
        s.Camera = 7;
        s.X = screen.width() - 300;
        s.Y = screen.height() - 200;
        s.Width = 400;
        s.Height = 300;
        m_manager->SetWindowSettings({s});
        const WId id = OpenWindows({7}).first();
        QTRY_VERIFY_WITH_TIMEOUT(Shown(desktop_test::StateOf(id)), kDeadlineMs);
        QTRY_VERIFY2_WITH_TIMEOUT(screen.contains(desktop_test::FrameOf(id)),
                                  qPrintable(desktop_test::Describe(desktop_test::FrameOf(id))), kDeadlineMs);
        if (desktop_test::WindowManagerExpected())
            QVERIFY2(desktop_test::FrameOf(id) != desktop_test::ClientOf(id), "no frame: the frame was not checked");
    }

    // The camera windows belong to the main window: closing it ends the
    // program (its event loop) while camera windows, a PTZ panel among
    // them, are open.
    void ClosingTheMainWindowEndsTheProgram()
    {
        OpenWindows({8, 9});
        auto window = m_manager->Window(8);
        window->EnableTelemetry(true); // no link to ask
        window->Form().pushButtonToggleControls->click();
        window->Form().buttonTelemetry->click();
        QVERIFY(window->Tele() && window->Tele()->isVisible());
        QVERIFY(window->isVisible() && m_manager->Window(9)->isVisible());
        qApp->setQuitOnLastWindowClosed(true);
        QTimer::singleShot(0, m_main.get(), [this] { m_main->close(); });
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        deadline.start(kDeadlineMs);
        const int code = QApplication::exec();
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY2(code == 0, "the program went on after its main window closed");
    }

private:
    QList<WId> OpenWindows(std::initializer_list<int> cameras)
    {
        QList<WId> ids;
        for (int camera : cameras) {
            m_manager->ToggleCameraWindow(camera, m_main.get());
            auto window = m_manager->Window(camera);
            if (!QTest::qWaitForWindowExposed(window.get()))
                return {};
            ids << window->winId();
        }
        return ids;
    }

    std::unique_ptr<QMainWindow> m_main;
    std::unique_ptr<DialogCameraViewManager> m_manager;
};

QTEST_MAIN(DesktopWindowsTest)
#include "DesktopWindowsTest.moc"
