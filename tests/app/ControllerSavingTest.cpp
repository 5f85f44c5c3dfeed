// Files that cannot be written are said, never passed over as saved; and
// what a map change does to the camera windows.

#include "app/Controller.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/SceneView.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"

#include "support/CameraWindows.h"
#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using test_support::Camera;
using test_support::Server;

class ControllerSavingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir, "plan.svg"));
        for (const char* name : {"Plan", "Other"}) {
            const MapRecord map = test_support::Map(name, "plan.svg", {Server("a-host", 5001, "pw")},
                                                    {Camera(1, 10, 20), Camera(2, 100, 50)});
            QVERIFY(SettingsManager::WriteMapFile(Maps() + name + ".xml", &map));
        }
        GeneralSettings settings;
        settings.Name = "Plan";
        QVERIFY(SettingsManager::WriteSettings(SettingsPath(), settings));
    }
    void cleanup()
    {
        m_controller.reset();
        m_window.reset();
        m_dir.reset();
    }

    // A map file that cannot be written is said when the cameras change,
    // when the map is left and at quit, naming the file.
    void MapThatCannotBeWrittenIsSaid()
    {
        Start();
        Block(Maps() + "Plan.xml");
        const QString expected =
            QString("Не удалось сохранить карту \"Plan\" в файл %1").arg(QDir::cleanPath(Maps() + "Plan.xml"));

        QString said;
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        emit m_window->View()->SignalCamerasChanged();
        QTRY_COMPARE(Cleaned(said), expected);

        said.clear();
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        ChooseMap("Other");
        QCOMPARE(Cleaned(said), expected);

        Block(Maps() + "Other.xml");
        said.clear();
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        m_controller.reset();
        QCOMPARE(Cleaned(said),
                 QString("Не удалось сохранить карту \"Other\" в файл %1").arg(QDir::cleanPath(Maps() + "Other.xml")));
    }

    // settings.xml that cannot be written: said once while the program runs
    // (every later failure is logged), and again at quit before the program
    // ends.
    void SettingsThatCannotBeWrittenAreSaid()
    {
        Start();
        QVERIFY(gui_test::RunPostedEvents());
        Block(SettingsPath());
        test_support::MessageCapture messages;
        const QString expected = QString("Не удалось сохранить настройки в файл %1").arg(SettingsPath());

        QString said;
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        m_controller->SlotCameraLeftClick(1);
        QTRY_COMPARE(said, expected);

        // The next failed write is not said again.
        m_controller->SlotCameraLeftClick(2);
        QTRY_COMPARE(messages.Lines().filter("settings could not be written").size(), 2);
        QVERIFY(!QApplication::activeModalWidget());

        said.clear();
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        m_controller.reset();
        QCOMPARE(said, expected);
    }

    // Another map turns archive windows back to live, and closes every
    // window when the settings say so.
    void MapChangeTurnsWindowsToLiveOrClosesThem_data()
    {
        QTest::addColumn<int>("removeOnMapChange");
        QTest::newRow("windows stay") << 0;
        QTest::newRow("windows close") << 1;
    }
    void MapChangeTurnsWindowsToLiveOrClosesThem()
    {
        QFETCH(int, removeOnMapChange);
        GeneralSettings settings;
        QVERIFY(SettingsManager::ReadSettings(SettingsPath(), settings));
        settings.RemoveOnMapChange = removeOnMapChange;
        QVERIFY(SettingsManager::WriteSettings(SettingsPath(), settings));
        Start();
        m_controller->SlotCameraLeftClick(1);
        m_controller->SlotCameraLeftClick(2);
        QVERIFY(Window(1) && Window(2));
        Window(2)->findChild<QPushButton*>("buttonArchiveSwitch")->click();
        QVERIFY(Window(2)->State() != ArchiveLive);

        ChooseMap("Other");
        if (removeOnMapChange) {
            QVERIFY(gui_test::CameraWindows(m_window.get()).empty());
        } else {
            QCOMPARE(int(gui_test::CameraWindows(m_window.get()).size()), 2);
            QCOMPARE(Window(2)->State(), int(ArchiveLive));
            QCOMPARE(Window(1)->State(), int(ArchiveLive));
        }
    }

private:
    QString Maps() const { return m_dir->Path() + "/maps/"; }
    QString SettingsPath() const { return m_dir->Path() + "/settings.xml"; }

    DialogCameraView* Window(int camera) const { return gui_test::CameraWindow(m_window.get(), camera); }

    // Chooses a map in the maps toolbar.
    void ChooseMap(const QString& name)
    {
        for (QAction* a : m_window->Form().mapsToolBar->actions())
            if (a->text() == name)
                a->trigger();
        QCOMPARE(m_window->windowTitle(), name);
    }

    // A folder in the file's place: nothing can be written there.
    static void Block(const QString& path)
    {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
    }

    // The message with its path cleaned (the maps folder ends with "/").
    static QString Cleaned(const QString& message)
    {
        QString text = message;
        return text.replace("//", "/");
    }

    void Start()
    {
        m_window = std::make_unique<Loktara>();
        m_controller = std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(),
                                                                std::make_shared<test_support::FakeServerLink>());
        m_window->resize(800, 600);
        m_window->show();
        QTRY_VERIFY(m_window->View()->MapItem());
    }

    std::unique_ptr<test_support::TempFolder> m_dir;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(ControllerSavingTest)
#include "ControllerSavingTest.moc"
