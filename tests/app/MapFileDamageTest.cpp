// A map file that lists more cameras than a map holds is refused as damaged
// when it is chosen: the operator is told why, and no map is shown.

#include "app/Loktara.h"
#include "app/MapSession.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/SceneView.h"
#include "video/DialogCameraViewManager.h"

#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QMessageBox>
#include <QTextCodec>
#include <QtTest>

#include <memory>

// Writes a real map file with one camera too many into a temporary maps folder and loads it
// through a map session on a live main window. The image it names exists, and the message compared
// at the end is the one about the camera count. Afterwards both the session and the scene view are
// checked, so a map left half shown in either would be noticed.
class MapFileDamageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }

    void MapWithMoreCamerasThanNumbersIsRefusedWithAMessage()
    {
        test_support::TempFolder dir;
        const QString maps = dir.Path() + "/maps/";
        QVERIFY(test_support::MakeMapsFolder(dir, "Crowded.svg"));
        std::vector<MapCamera> cameras;
        // The bound is inclusive, so this makes kCamerasMax + 1 cameras: 10001 against a limit of
        // 10000. The remainders wrap the numbers back to 0 after kNumberMax and keep the points
        // below 200 by 100.
        for (int i = 0; i <= camera_limits::kCamerasMax; ++i)
            cameras.push_back(test_support::Camera(i % (camera_limits::kNumberMax + 1), i % 200, i % 100));
        const MapRecord crowded = test_support::Map("Crowded", "Crowded.svg", {}, cameras);
        QVERIFY(SettingsManager::WriteMapFile(maps + "Crowded.xml", &crowded));

        GeneralSettings settings;
        Loktara window;
        window.resize(800, 600);
        window.show();
        DialogCameraViewManager windows(&window, std::make_shared<test_support::FakeServerLink>());
        controller::MapSession session(&window, window.View(), &windows, settings, maps);

        QString said;
        // Set up before the load, because the box is answered while LoadMap is still running; said
        // holds its text once the call returns.
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        QVERIFY(!session.LoadMap(maps + "Crowded.xml", false));
        QCOMPARE(said, QString("Файл карты %1 повреждён: число камер в нём (10001) больше, чем может быть на "
                               "карте (10000). Карта не открыта.")
                           .arg(maps + "Crowded.xml"));
        QVERIFY(!session.MapShown());
        QVERIFY(session.CurrentMapPath().isEmpty());
        QVERIFY(!window.View()->MapItem());
        QVERIFY(window.View()->Cameras().empty());
    }
};

QTEST_MAIN(MapFileDamageTest)
#include "MapFileDamageTest.moc"
