// What the operator changes is on disk while the program runs: the program
// is killed (SIGKILL, so nothing is written on the way out) after each kind
// of change, and a program started again finds the change.

#include "app/Controller.h"
#include "app/Loktara.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/CameraGraphicsItem.h"
#include "map/SceneView.h"
#include "video/DialogCameraView.h"

#include "support/CameraWindows.h"
#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

#include <algorithm>
#include <memory>

using test_support::Camera;
using test_support::Server;

namespace {

// The result points into map.Cameras, so it is valid only while that record lives and its list is
// unchanged. Null means no camera has the number.
const MapCamera* FindCamera(const MapRecord& map, int number)
{
    for (const MapCamera& c : map.Cameras)
        if (c.OrloNumber == number)
            return &c;
    return nullptr;
}

const CameraWindowSettings* FindWindow(const GeneralSettings& settings, int camera)
{
    for (const CameraWindowSettings& w : settings.CameraWindowSettings)
        if (w.Camera == camera)
            return &w;
    return nullptr;
}

// WindowsOnScreen says which windows were open, while CameraWindowSettings holds their places and
// sizes. A closed window is therefore looked for here and a moved one through FindWindow.
bool RemembersOpen(const GeneralSettings& settings, int camera)
{
    return std::any_of(settings.WindowsOnScreen.begin(), settings.WindowsOnScreen.end(),
                       [camera](const WindowOnScreen& w) { return w.Camera == camera; });
}

} // namespace

// Each data row runs one change through two processes that share a temporary folder: a child that
// makes the change and is killed, then a Controller and a window built here on what it left. The
// files in that folder are what carries the change from one to the other.
class SessionKillTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    // Runs before each row, so no row sees another's change. The seeded values differ from what
    // OnDisk looks for: the window starts at 60,40 with 320x240 and must reach 150,110 or 352x288,
    // so an untouched file cannot pass for a changed one.
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir, "plan.svg"));
        const MapRecord map = test_support::Map("Plan", "plan.svg", {Server("a-host", 5001, "pw")},
                                                {Camera(1, 10, 20), Camera(2, 100, 50)});
        QVERIFY(SettingsManager::WriteMapFile(Maps() + "Plan.xml", &map));
        GeneralSettings settings;
        settings.Name = "Plan";
        settings.Servers = {Server("a-host", 5001, "pw")};
        // Camera 1 starts with its window open, which gives "window-closed", "window-moved" and
        // "window-resized" something to act on.
        settings.WindowsOnScreen = {{1, Server("a-host", 5001, "pw")}};
        CameraWindowSettings window;
        window.Camera = 1;
        window.X = 60;
        window.Y = 40;
        window.Width = 320;
        window.Height = 240;
        settings.CameraWindowSettings = {window};
        QVERIFY(SettingsManager::WriteSettings(SettingsPath(), settings));
    }
    // The controller was given plain pointers to the window and its view, so it goes first. The
    // folder goes last because the controller works in it.
    void cleanup()
    {
        m_controller.reset();
        m_window.reset();
        m_dir.reset();
    }

    // The row name is also the child's argument and the key of the branches in ChangeSurvivesAKill
    // and OnDisk. A new change needs all of these: a name unknown to OnDisk makes it return false
    // until the wait runs out.
    void ChangeSurvivesAKill_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change : {"server-added", "camera-added", "camera-edited", "camera-deleted", "camera-moved",
                                   "window-opened", "window-closed", "window-moved", "window-resized"})
            QTest::newRow(change) << QString(change);
    }
    void ChangeSurvivesAKill()
    {
        QFETCH(QString, change);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child needs no display this way, wherever the test runs.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        // The child's errors go to the test's own error output, leaving its standard output to be
        // read for the "changed" line.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(LOKTARA_SESSION_CHILD, {m_dir->Path(), change});
        QVERIFY(child.waitForStarted());
        QByteArray said;
        // The macro evaluates the expression again and again, so the output is appended rather
        // than replaced: "chan" followed by "ged\n" still matches.
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("changed\n"), 30000);

        // On disk while the program runs; then it is killed.
        QTRY_VERIFY_WITH_TIMEOUT(OnDisk(change), 10000);
        child.kill();
        QVERIFY(child.waitForFinished());
        // A crash exit shows the child was still running when killed. Had it ended by itself, its
        // writes at quit could have been what saved the change.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Started again, the program has it.
        auto link = std::make_shared<test_support::FakeServerLink>();
        m_window = std::make_unique<Loktara>();
        m_controller = std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(), link);
        // The cameras are looked up in the view directly below, without waiting, so the map has to
        // be there first.
        QTRY_VERIFY(m_window->View()->MapItem());
        SceneView* view = m_window->View();
        const auto window = [this](int camera) { return gui_test::CameraWindow(m_window.get(), camera); };
        if (change == "server-added") {
            // Offered by the settings dialog.
            QStringList offered;
            // The handler is set before the signal that opens the modal dialog, and its click on
            // Cancel closes the dialog so that the emit can return. Only then is offered read.
            gui_test::HandleNextModal([&offered](QWidget* dialog) {
                const QAbstractItemModel* servers = dialog->findChild<QTableView*>("tableViewORLOServers")->model();
                for (int row = 0; row < servers->rowCount(); ++row)
                    offered << servers->index(row, 0).data().toString() + ":" +
                                   servers->index(row, 1).data().toString();
                dialog->findChild<QPushButton*>("pushButtonCancel")->click();
            });
            emit m_window->SignalShowAppSettings();
            QVERIFY2(offered.contains("c-host:7000"), qPrintable(offered.join(", ")));
        } else if (change == "camera-added") {
            QVERIFY(view->FindCamera(5));
        } else if (change == "camera-edited") {
            QCOMPARE(view->FindCamera(1)->CameraRecord().Info, std::string("Edited"));
        } else if (change == "camera-deleted") {
            QVERIFY(!view->FindCamera(2));
            // Camera 1 must still be there, or a map that lost all its cameras would pass as well.
            QVERIFY(view->FindCamera(1));
        } else if (change == "camera-moved") {
            // Only a difference from the seeded place is asked for, not an exact new position.
            QVERIFY(view->FindCamera(1)->pos() != QPointF(10, 20));
        } else if (change == "window-opened") {
            QVERIFY(window(3));
            // The window that was open before the change has to come back together with the new
            // one.
            QVERIFY(window(1));
        } else if (change == "window-closed") {
            QVERIFY(!window(1));
        } else if (change == "window-moved") {
            QCOMPARE(window(1)->pos(), QPoint(150, 110));
        } else if (change == "window-resized") {
            QCOMPARE(window(1)->CurrentSettings().Width, 352);
            QCOMPARE(window(1)->CurrentSettings().Height, 288);
        }
    }

private:
    QString Maps() const { return m_dir->Path() + "/maps/"; }
    QString SettingsPath() const { return m_dir->Path() + "/settings.xml"; }

    // Whether the files hold the change (read as the program reads them).
    bool OnDisk(const QString& change) const
    {
        GeneralSettings settings;
        MapRecord map;
        // A file that cannot be read counts as not changed yet: the caller polls again instead of
        // failing at once.
        if (!SettingsManager::ReadSettings(SettingsPath(), settings) ||
            !SettingsManager::ReadMapFile(Maps() + "Plan.xml", &map))
            return false;
        const MapCamera* first = FindCamera(map, 1);
        const CameraWindowSettings* window = FindWindow(settings, 1);
        if (change == "server-added")
            return std::any_of(settings.Servers.begin(), settings.Servers.end(),
                               [](const ServerRecord& s) { return s.Address == "c-host"; });
        if (change == "camera-added")
            return FindCamera(map, 5) != nullptr;
        if (change == "camera-edited")
            return first && first->Info == "Edited";
        // Asking for camera 1 as well keeps a map read without cameras from counting as a
        // deletion.
        if (change == "camera-deleted")
            return first && !FindCamera(map, 2);
        if (change == "camera-moved")
            return first && (first->x != 10 || first->y != 20);
        if (change == "window-opened")
            return RemembersOpen(settings, 3) && RemembersOpen(settings, 1);
        // An empty settings record remembers no open window either. The name "Plan" shows that the
        // session itself was written.
        if (change == "window-closed")
            return !RemembersOpen(settings, 1) && settings.Name == "Plan";
        if (change == "window-moved")
            return window && window->X == 150 && window->Y == 110;
        if (change == "window-resized")
            return window && window->Width == 352 && window->Height == 288;
        return false;
    }

    // Members are destroyed in reverse order, so controller, window and folder go in the same
    // order as in cleanup.
    std::unique_ptr<test_support::TempFolder> m_dir;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(SessionKillTest)
#include "SessionKillTest.moc"
