/*
 * Runs the whole program against two simulated servers on this machine and checks its camera list
 * dock: listing, filtering, opening windows, the ring on the map, state colours and visibility
 * after a restart. initTestCase starts the servers, writes a map and settings into a temporary
 * folder and starts the program; the tests then share that window and controller. Between tests,
 * cleanup clears the filter and closes camera windows. The state test changes cameras in the
 * simulator and waits until the change reaches the dock and the map. Helpers find rows through the
 * tree's model, so they see what the filter leaves.
 */
#include "app/Controller.h"
#include "app/Loktara.h"
#include "cameralist/CameraListDock.h"
#include "cameralist/CameraListModel.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/CameraGraphicsItem.h"
#include "map/SceneView.h"
#include "serverlink/OrloLinker.h"
#include "sim/OrloSimServer.h"
#include "video/DialogCameraView.h"

#include "support/CameraWindows.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QTextCodec>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

// Lets a std::vector<int> travel in a QVariant, which the test data columns and QFETCH rely on.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// The cameras of the two servers, by their index there, with the names
// the servers give them.
const std::map<int, QString> kNamesA = {{0, QString::fromUtf8("Ворота склада")}, {1, QString::fromUtf8("Касса 2")}};
const std::map<int, QString> kNamesB = {{0, QString::fromUtf8("Въезд")}, {1, QString::fromUtf8("Парковка")}};
// The first server carries cameras 1 to 3 and the second 4 to 6. Index 2 is in neither name map,
// so cameras 3 and 6 keep the simulator's names, "Camera 3" and "Camera 6", which the listing and
// filter tests expect.
constexpr int kCamerasPerServer = 3;

// Takes a zero-based first camera: 0 gives cameras 1 to 3, and 3 gives 4 to 6. Names are set
// before the server starts, so the program never sees the earlier ones. Returns null when the
// server cannot start.
std::unique_ptr<sim::OrloSimServer> StartServer(int firstCamera, const std::map<int, QString>& names)
{
    sim::ServerConfig config;
    config.firstCamera = firstCamera;
    config.cameraCount = kCamerasPerServer;
    config.password = "pw";
    auto server = std::make_unique<sim::OrloSimServer>(config);
    QTextCodec* wire = QTextCodec::codecForName("Windows-1251");
    // The simulator holds names as raw bytes, here in Windows-1251, and the program has to turn
    // them back into the same text.
    for (const auto& [index, name] : names)
        server->UpdateCamera(index, [&](sim::CameraState& c) { c.name = wire->fromUnicode(name).toStdString(); });
    // std::move has to be written out: a local variable inside a conditional expression is not
    // moved by itself, and a unique_ptr cannot be copied.
    return server->Start() ? std::move(server) : nullptr;
}

} // namespace

// The camera list dock of the program against two simulated servers: a map
// shows cameras 1 and 4 of the six they carry.
class CameraListTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Texts are held in the locale's encoding; here it is UTF-8.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir, "plan.svg"));
        // The servers must run before the map is written, because the map records the ports they
        // listen on.
        m_a = StartServer(0, kNamesA);
        m_b = StartServer(kCamerasPerServer, kNamesB);
        QVERIFY(m_a && m_b);
        MapRecord map = test_support::Map("Plan", "plan.svg",
                                          {test_support::Server("127.0.0.1", m_a->Port(), "pw"),
                                           test_support::Server("127.0.0.1", m_b->Port(), "pw")},
                                          {test_support::Camera(1, 40, 30), test_support::Camera(4, 120, 60)});
        map.ShowAlarmsDM = 1;
        QVERIFY(SettingsManager::WriteMapFile(m_dir->Path() + "/maps/Plan.xml", &map));
        GeneralSettings settings;
        settings.Name = "Plan";
        QVERIFY(SettingsManager::WriteSettings(m_dir->Path() + "/settings.xml", settings));
        Start();
        // Shown at the first start (the settings did not say).
        QVERIFY(Dock()->isVisible());
    }
    void cleanupTestCase()
    {
        // The controller goes before the window, since it was given raw pointers to the window and
        // its view. The servers and the folder go last because the program uses them while it
        // runs.
        m_controller.reset();
        m_window.reset();
        m_b.reset();
        m_a.reset();
        m_dir.reset();
    }
    void cleanup()
    {
        // A filter left over from one test would hide rows that the next one looks up through
        // ShownRow.
        Dock()->Filter()->clear();
        m_controller->SlotCloseCameraWindows();
    }

    void EveryCameraIsListedUnderItsServer()
    {
        const cameralist::CameraListModel* model = Dock()->Model();
        QCOMPARE(model->rowCount(), 2);
        const std::map<int, QString> names[] = {kNamesA, kNamesB};
        const sim::OrloSimServer* servers[] = {m_a.get(), m_b.get()};
        // As the settings list them: by address, then port.
        const int firstRow = m_a->Port() < m_b->Port() ? 0 : 1;
        for (int s = 0; s < 2; ++s) {
            // The order of the two server rows depends on their ports. If the first server has the
            // higher port, firstRow is 1 and the second server is expected at row 0.
            const QModelIndex server = model->index(s == 0 ? firstRow : 1 - firstRow, 0);
            QCOMPARE(server.data().toString(), QString("127.0.0.1:%1").arg(servers[s]->Port()));
            QCOMPARE(model->rowCount(server), kCamerasPerServer);
            for (int c = 0; c < kCamerasPerServer; ++c) {
                // For the second server (s = 1) and its second camera (c = 1) this gives 3 + 1 + 1
                // = 5.
                const int number = s * kCamerasPerServer + c + 1;
                QCOMPARE(model->index(c, cameralist::CameraListModel::kNumberColumn, server).data().toInt(), number);
                const auto given = names[s].find(c);
                const QString name =
                    given == names[s].end() ? QString("Camera %1").arg(number) : given->second; // the server's own
                QCOMPARE(model->index(c, cameralist::CameraListModel::kNameColumn, server).data().toString(), name);
            }
        }
    }

    void FilterLeavesTheMatchingCameras_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<std::vector<int>>("cameras");
        QTest::newRow("nothing typed") << QString() << std::vector<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("a number") << QString("5") << std::vector<int>{5};
        // The leading space and the mixed case must both be ignored for this to find "Касса 2".
        QTest::newRow("part of a name, any case") << QString::fromUtf8(" кАсС") << std::vector<int>{2};
        // The Latin letters look like those of "Ворота", the first word of camera 1's name.
        QTest::newRow("Latin letters for Cyrillic ones") << QString("bopota") << std::vector<int>{1};
        QTest::newRow("the server's own names") << QString("camera") << std::vector<int>{3, 6};
        // Camera 1's name contains "склад" but nothing about it contains 9, so matching a part of
        // the typed text is not enough.
        QTest::newRow("nothing matches") << QString::fromUtf8("склад 9") << std::vector<int>{};
    }
    void FilterLeavesTheMatchingCameras()
    {
        QFETCH(QString, filter);
        QFETCH(std::vector<int>, cameras);
        Dock()->Filter()->setText(filter);
        // Read without waiting: the filter has to take effect within setText.
        std::vector<int> shown = ShownCameras();
        // The rows follow the order of the servers' ports, so the unfiltered list may come as 4,
        // 5, 6, 1, 2, 3.
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, cameras);
    }

    void ChoosingACameraOpensItsWindow_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<bool>("byEnter");
        // Camera 1 has an icon on the map while 6 and 2 have none; the window must open either
        // way.
        QTest::newRow("on the map, double-click") << 1 << false;
        QTest::newRow("on no map, double-click") << 6 << false;
        QTest::newRow("on no map, Enter") << 2 << true;
    }
    void ChoosingACameraOpensItsWindow()
    {
        QFETCH(int, camera);
        QFETCH(bool, byEnter);
        QTreeView* tree = Dock()->Tree();
        const QModelIndex row = ShownRow(camera);
        QVERIFY(row.isValid());
        if (byEnter) {
            // The key press acts on the tree's current row, so the row is chosen first.
            tree->setCurrentIndex(row);
            QTest::keyClick(tree, Qt::Key_Return);
        } else {
            // A double-click comes as the system sends it: a click first.
            const QPoint at = tree->visualRect(row).center();
            // visualRect gives viewport coordinates, so the mouse events go to the viewport and
            // not to the tree itself.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
        QTRY_VERIFY(gui_test::CameraWindow(m_window.get(), camera));
        // Exactly one window: the click before the double-click must not open another.
        QCOMPARE(gui_test::CameraWindows(m_window.get()).size(), std::size_t(1));
        const int port = camera <= kCamerasPerServer ? m_a->Port() : m_b->Port();
        QTRY_COMPARE(gui_test::CameraWindow(m_window.get(), camera)->windowTitle(),
                     QString::fromUtf8("Камера %1, 127.0.0.1:%2").arg(camera).arg(port));
    }

    void TheCurrentCameraIsRingedOnTheMap()
    {
        QTreeView* tree = Dock()->Tree();
        SceneView* view = m_window->View();
        // (current camera, the icons ringed): 2 and 5 are on no map; a
        // server's row is no camera.
        const std::vector<std::pair<int, std::vector<int>>> steps = {{1, {1}}, {2, {}}, {4, {4}}, {1, {1}}, {0, {}}};
        // The order of the steps matters, as each starts from the ring left by the one before.
        // Going from 1 to 2 shows that the old ring is removed even when no new one can be drawn.
        for (const auto& [camera, ringed] : steps) {
            // Camera 0 stands for the first server's row, for which the dock must report 0 as its
            // current camera.
            tree->setCurrentIndex(camera ? ShownRow(camera) : tree->model()->index(0, 0));
            QCOMPARE(Dock()->CurrentCamera(), camera);
            std::vector<int> shown;
            for (const auto& [number, item] : view->Cameras())
                if (item->HighlightOn())
                    shown.push_back(number);
            QCOMPARE(shown, ringed);
        }
        // A filter that hides the current camera takes its ring off.
        tree->setCurrentIndex(ShownRow(4));
        QVERIFY(view->FindCamera(4)->HighlightOn());
        // Only camera 1 matches. The server addresses contain a 1 as well, but that must not keep
        // their other cameras in the list.
        QTest::keyClicks(Dock()->Filter(), "1");
        QCOMPARE(ShownCameras(), std::vector<int>{1});
        QVERIFY(!view->FindCamera(4)->HighlightOn());
    }

    void StateColourFollowsTheCamera_data()
    {
        // The change codes are 0 for motion, 1 for marked and 2 for working;
        // StateColourFollowsTheCamera picks the simulator's field by them.
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("state");
        QTest::newRow("motion alarm") << 0 << int(camera_state::kInAlarm);
        QTest::newRow("marked") << 1 << int(camera_state::kMarked);
        QTest::newRow("not working") << 2 << int(camera_state::kNotWorking);
    }
    void StateColourFollowsTheCamera()
    {
        QFETCH(int, change);
        QFETCH(int, state);
        // Camera 4 is on the map, camera 5 is not.
        for (int camera : {4, 5}) {
            // The previous data row switches its change off without waiting for the program to
            // notice, so each camera must first be seen back in the working state.
            QTRY_COMPARE_WITH_TIMEOUT(StateOf(camera), int(camera_state::kWorking), 10000);
            // Builds the function that switches the chosen condition on or off. For change 2 the
            // value is reversed, since "not working" being on means that working is false.
            auto set = [change](bool on) {
                return [change, on](sim::CameraState& c) {
                    (change == 0 ? c.motion : change == 1 ? c.marked : c.working) = change == 2 ? !on : on;
                };
            };
            // The simulator counts its cameras from 0: camera 4 is 4 - 3 - 1 = 0 and camera 5 is
            // 1.
            m_b->UpdateCamera(camera - kCamerasPerServer - 1, set(true));
            QTRY_COMPARE_WITH_TIMEOUT(StateOf(camera), state, 10000);
            QCOMPARE(Dock()->Model()->CameraIndex(camera).data(Qt::DecorationRole).value<QColor>(), StateColor(state));
            // FindCamera finds no icon for camera 5, so only camera 4 is checked on the map.
            if (const CameraGraphicsItem* icon = m_window->View()->FindCamera(camera))
                QTRY_COMPARE_WITH_TIMEOUT(icon->State(), state, 5000);
            m_b->UpdateCamera(camera - kCamerasPerServer - 1, set(false));
        }
    }

    // Last: the program is started again.
    void ShownOrHiddenSurvivesARestart()
    {
        // The dock is visible when this begins, so the first round hides it and the second shows
        // it again. Each round restarts the program and expects the state it left.
        for (bool shown : {false, true}) {
            QAction* action = Dock()->toggleViewAction();
            QCOMPARE(action->text(), QString::fromUtf8("Камеры"));
            QCOMPARE(action->isChecked(), !shown);
            action->trigger();
            QCOMPARE(Dock()->isVisible(), shown);
            // Same order as in cleanupTestCase. The servers and the folder stay, so the new
            // program reads what the old one saved.
            m_controller.reset();
            m_window.reset();
            Start();
            QCOMPARE(Dock()->isVisible(), shown);
        }
    }

private:
    void Start()
    {
        // The window comes first because the controller is built on it and its view. Both starts
        // use the same folder, which is how settings carry over.
        m_window = std::make_unique<Loktara>();
        m_controller = std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(),
                                                                std::make_shared<OrloLinker>(2));
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The tests read the list right after the start, so this waits for the map and then up to
        // 20 seconds for both servers. Camera 6 having a row shows that the second server's
        // cameras have arrived.
        QTRY_VERIFY(m_window->View()->MapItem());
        // Both servers connected and their cameras named.
        QTRY_VERIFY_WITH_TIMEOUT(Dock()->Model()->rowCount() == 2 &&
                                     Dock()->Model()->CameraIndex(2 * kCamerasPerServer).isValid() &&
                                     Dock()->Model()->CameraIndex(1).data(Qt::DisplayRole).isValid() &&
                                     !Dock()
                                          ->Model()
                                          ->CameraIndex(1)
                                          .siblingAtColumn(cameralist::CameraListModel::kNameColumn)
                                          .data()
                                          .toString()
                                          .isEmpty(),
                                 20000);
    }

    // Looked up on each call because a restart replaces the window; a stored pointer would be left
    // dangling.
    cameralist::CameraListDock* Dock() const { return m_window->findChild<cameralist::CameraListDock*>("dockCameras"); }

    int StateOf(int camera) const
    {
        return Dock()->Model()->CameraIndex(camera).data(cameralist::CameraListModel::StateRole).toInt();
    }

    // The row of a camera as the tree shows it, or an invalid index.
    QModelIndex ShownRow(int camera) const
    {
        // Walks the tree's own model and not the dock's: it reflects the filter, and
        // setCurrentIndex and visualRect need indexes that belong to it.
        const QAbstractItemModel* shown = Dock()->Tree()->model();
        for (int s = 0; s < shown->rowCount(); ++s)
            for (int c = 0; c < shown->rowCount(shown->index(s, 0)); ++c) {
                const QModelIndex row = shown->index(c, 0, shown->index(s, 0));
                if (row.data(cameralist::CameraListModel::CameraRole).toInt() == camera)
                    return row;
            }
        return QModelIndex();
    }

    std::vector<int> ShownCameras() const
    {
        // Cameras come in row order, so a caller expecting more than one has to sort them.
        std::vector<int> cameras;
        const QAbstractItemModel* shown = Dock()->Tree()->model();
        for (int s = 0; s < shown->rowCount(); ++s)
            for (int c = 0; c < shown->rowCount(shown->index(s, 0)); ++c)
                cameras.push_back(
                    shown->index(c, 0, shown->index(s, 0)).data(cameralist::CameraListModel::CameraRole).toInt());
        return cameras;
    }

    // Members are destroyed in reverse order, so even without cleanupTestCase the controller would
    // go first and the folder last.
    std::unique_ptr<test_support::TempFolder> m_dir;
    std::unique_ptr<sim::OrloSimServer> m_a;
    std::unique_ptr<sim::OrloSimServer> m_b;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(CameraListTest)
#include "CameraListTest.moc"
