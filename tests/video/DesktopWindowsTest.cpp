// Camera windows on a real X server (a virtual one, see
// tests/support/run-on-virtual-display), with a window manager that follows
// the freedesktop window-manager hints or with none: what the X server
// says of the windows (mapped, WM_STATE, _NET_WM_STATE_HIDDEN, the frame,
// the stacking order) after "show/hide windows", a window's own minimise, a
// click on the main window, a pop-up, and a placement at the screen's edge
// or beside the main window's menus.

#include "support/DesktopSupport.h"
#include "support/GuiTestSupport.h"

#include "video/DesktopWindows.h"
#include "video/DialogCameraTele.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/DialogCameraViewManager.h"
#include "video/WindowPlacement.h"

#include "video/WindowArrangement.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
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

// The main window's map: counts the presses it gets.
class MapStandIn : public QLabel
{
public:
    MapStandIn() : QLabel(QStringLiteral("map")) {}
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        QLabel::mousePressEvent(event);
    }
};

// The window the window manager calls active (0 without one).
WId ActiveWindow()
{
    const QString root = desktop_test::Run({"xprop", "-root", "_NET_ACTIVE_WINDOW"}).output;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("# (0x[0-9a-f]+)")).match(root);
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

// The main window (first) below every camera window, and the dialog (last)
// above them all.
bool InOrder(const std::vector<int>& positions)
{
    if (positions.size() < 2 || positions.front() < 0)
        return false;
    for (std::size_t i = 1; i + 1 < positions.size(); ++i)
        if (positions[i] <= positions.front() || positions[i] >= positions.back())
            return false;
    return true;
}

QString Positions(const std::vector<int>& positions)
{
    QStringList texts;
    for (int p : positions)
        texts << QString::number(p);
    return texts.join(' ');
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
        // As the program's main window does.
        desktop::KeepOwnedWindowsAbove();
    }

    // A main window as the program's: a menu bar, toolbars at the top and
    // at the left, the map in the middle; maximised where a window manager
    // can do it.
    void init()
    {
        m_map = new MapStandIn;
        m_main = gui_test::MainWindowWithMenus(m_map);
        m_main->resize(1000, 700);
        m_main->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        if (desktop_test::WindowManagerExpected())
            QTRY_VERIFY_WITH_TIMEOUT(m_main->windowState() & Qt::WindowMaximized &&
                                         m_main->frameGeometry() != m_main->geometry(),
                                     kDeadlineMs);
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

    // A click on the main window (its map) leaves every camera window above
    // it, and a dialog opened over the camera windows above them all.
    void ClickOnTheMainWindowLeavesItsWindowsAbove()
    {
        const QList<WId> cameras = OpenWindows({1, 2, 3});
        QCOMPARE(cameras.size(), 3);
        for (WId id : cameras)
            QTRY_VERIFY_WITH_TIMEOUT(Shown(desktop_test::StateOf(id)), kDeadlineMs);
        QDialog dialog(m_main.get());
        dialog.setWindowTitle(QStringLiteral("Экспорт фрагмента"));
        dialog.resize(320, 160);
        dialog.show();
        // On top, as a dialog the operator opens is (the window manager
        // puts one that opens without the keyboard below the window that
        // has it).
        desktop::Raise(&dialog, false);
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(Shown(desktop_test::StateOf(dialog.winId())), kDeadlineMs);
        const QList<WId> windows = QList<WId>{m_main->winId()} + cameras + QList<WId>{dialog.winId()};
        QTRY_VERIFY2_WITH_TIMEOUT(InOrder(desktop_test::StackPositions(windows)),
                                  qPrintable(Positions(desktop_test::StackPositions(windows))), kDeadlineMs);
        // Where no other window covers the map: its bottom-right corner.
        const QPoint onMap = m_map->mapToGlobal(QPoint(m_map->width() - 20, m_map->height() - 20));
        for (WId id : windows.mid(1))
            QVERIFY(!desktop_test::FrameOf(id).contains(onMap));

        QVERIFY(desktop_test::Run(
                    {"xdotool", "mousemove", QString::number(onMap.x()), QString::number(onMap.y()), "click", "1"})
                    .ok);
        // The click came, and the window manager has done with it: it made
        // the main window the active one after raising it.
        QTRY_VERIFY_WITH_TIMEOUT(m_map->presses == 1, kDeadlineMs);
        if (desktop_test::WindowManagerExpected())
            QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), m_main->winId(), kDeadlineMs);

        const std::vector<int> at = desktop_test::StackPositions(windows);
        QVERIFY2(InOrder(at), qPrintable(QStringLiteral("main, cameras, dialog at %1").arg(Positions(at))));
        for (WId id : cameras)
            QVERIFY(Shown(desktop_test::StateOf(id)));
    }

    // A pop-up (an alarm, a plate) for a window that another covers, or that
    // is minimised, brings it back into sight on top of the camera windows,
    // below the dialog open over them.
    void PopUpRaisesACoveredWindowAndRestoresAMinimisedOne()
    {
        CameraWindowSettings place;
        place.X = 300;
        place.Y = 200;
        place.Width = 400;
        place.Height = 300;
        CameraWindowSettings four = place, five = place;
        four.Camera = 4;
        five.Camera = 5;
        m_manager->SetWindowSettings({four, five});
        const QList<WId> windows = OpenWindows({4, 5});
        QCOMPARE(windows.size(), 2);
        for (WId id : windows)
            QTRY_VERIFY_WITH_TIMEOUT(Shown(desktop_test::StateOf(id)), kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(desktop_test::StackPositions(windows)[1] > desktop_test::StackPositions(windows)[0],
                                 kDeadlineMs);
        QDialog dialog(m_main.get());
        dialog.setWindowTitle(QStringLiteral("Экспорт фрагмента"));
        dialog.setGeometry(350, 250, 320, 160);
        dialog.show();
        desktop::Raise(&dialog, false); // as one the operator opens
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<WId> stacked = windows + QList<WId>{dialog.winId()};
        QTRY_VERIFY_WITH_TIMEOUT(desktop_test::StackPositions(stacked)[2] > desktop_test::StackPositions(stacked)[1],
                                 kDeadlineMs);

        m_manager->ShowCameraWindow(4, m_main.get());
        QTRY_VERIFY2_WITH_TIMEOUT(desktop_test::StackPositions(windows)[0] > desktop_test::StackPositions(windows)[1],
                                  qPrintable(Positions(desktop_test::StackPositions(stacked))), kDeadlineMs);
        QTRY_VERIFY2_WITH_TIMEOUT(desktop_test::StackPositions(stacked)[2] > desktop_test::StackPositions(stacked)[0],
                                  qPrintable(Positions(desktop_test::StackPositions(stacked))), kDeadlineMs);

        desktop::SetMinimised(m_manager->Window(4).get(), true, desktop::WindowManagerRunning());
        QTRY_VERIFY2_WITH_TIMEOUT(Minimised(desktop_test::StateOf(windows[0])),
                                  qPrintable(desktop_test::StateOf(windows[0]).ToString()), kDeadlineMs);
        m_manager->ShowCameraWindow(4, m_main.get());
        QTRY_VERIFY2_WITH_TIMEOUT(Shown(desktop_test::StateOf(windows[0])),
                                  qPrintable(desktop_test::StateOf(windows[0]).ToString()), kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(desktop_test::StackPositions(windows)[0] > desktop_test::StackPositions(windows)[1],
                                 kDeadlineMs);
        QVERIFY(!(m_manager->Window(4)->windowState() & Qt::WindowMinimized));
    }

    // New windows open beside the main window's menu bar and toolbars, one
    // a step below and right of the other, and a 2×2 grid leaves the menu bar
    // uncovered too: their frames, as the window manager drew them.
    void WindowsLeaveTheMenusUncovered()
    {
        const QRect menus(m_main->menuBar()->mapToGlobal(QPoint(0, 0)), m_main->menuBar()->size());
        const QRect free = desktop::FreeArea(m_main.get());
        QVERIFY(!free.intersects(menus));
        const QList<WId> windows = OpenWindows({1, 2, 3});
        QCOMPARE(windows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const WId id = windows[i];
            QTRY_VERIFY_WITH_TIMEOUT(Shown(desktop_test::StateOf(id)), kDeadlineMs);
            const int step = i * WindowPlacement::kCascadeStep;
            QTRY_COMPARE_WITH_TIMEOUT(desktop_test::FrameOf(id).topLeft(), free.topLeft() + QPoint(step, step),
                                      kDeadlineMs);
            QVERIFY2(!desktop_test::FrameOf(id).intersects(menus), qPrintable(desktop_test::Describe(menus)));
        }

        window_arrangement::ArrangeWindows(*m_manager, free, 2);
        for (WId id : windows) {
            QTRY_VERIFY2_WITH_TIMEOUT(free.contains(desktop_test::FrameOf(id)),
                                      qPrintable(desktop_test::Describe(desktop_test::FrameOf(id))), kDeadlineMs);
            QVERIFY(!desktop_test::FrameOf(id).intersects(menus));
        }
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
    MapStandIn* m_map = nullptr;
    std::unique_ptr<DialogCameraViewManager> m_manager;
};

QTEST_MAIN(DesktopWindowsTest)
#include "DesktopWindowsTest.moc"
