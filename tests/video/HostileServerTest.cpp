// A camera window against a simulated server whose answers are well framed
// but cannot be true.

#include "support/GuiTestSupport.h"
#include "support/LinkSupport.h"

#include "sim/OrloSimServer.h"
#include "video/DialogCameraTele.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/DialogCameraViewManager.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

class HostileServerTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        m_window.reset();
        if (m_manager)
            m_manager->CloseAll();
        m_manager.reset();
        m_server.reset();
    }

    // An archive range of NaN to +infinity is no archive: the window shows
    // no dates and says there is no recording where it would go.
    void AnImpossibleArchiveRangeIsNoRecording()
    {
        OpenWindow(sim::Fault::ImpossibleArchiveRange);
        QLabel* from = m_window->Form().labelArchiveFrom;
        QLabel* to = m_window->Form().labelArchiveTo;
        const QString noDates[] = {from->text(), to->text()};
        m_window->Form().buttonArchiveSwitch->click();
        QCOMPARE(m_window->State(), int(ArchivePaused));
        m_window->findChild<QPushButton*>("buttonArchiveGoTo")->click();
        QCOMPARE(m_window->findChild<QLabel*>("labelArchiveNote")->text(), QString("Нет записи на это время"));
        QCOMPARE(m_window->ArchiveFrom(), 0.0);
        QCOMPARE(m_window->ArchiveTo(), 0.0);
        QCOMPARE(from->text(), noDates[0]);
        QCOMPARE(to->text(), noDates[1]);
    }

    // A PTZ reply that does not answer the command is said in the PTZ
    // dialog, under its buttons.
    void APtzCommandTheServerDoesNotConfirmIsSaid_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("wrong magic") << int(sim::Fault::PtzWrongMagic);
        QTest::newRow("every field 2^31-1") << int(sim::Fault::PtzSaturated);
    }
    void APtzCommandTheServerDoesNotConfirmIsSaid()
    {
        QFETCH(int, fault);
        OpenWindow(sim::Fault::None);
        QPushButton* telemetry = m_window->Form().buttonTelemetry;
        QTRY_VERIFY_WITH_TIMEOUT(telemetry->isEnabled(), 10000); // the camera takes PTZ commands
        telemetry->click();
        DialogCameraTele* dialog = m_window->Tele();
        QVERIFY(dialog);
        auto* text = dialog->findChild<QLabel*>("labelCommandFailed");
        QVERIFY(text);
        QVERIFY(!text->isVisible());

        m_server->SetFault(sim::Fault(fault));
        QTest::mousePress(dialog->ButtonRight(), Qt::LeftButton);
        QCOMPARE(m_server->Ptz(0).lastFunction, int(kTeleRight));
        QVERIFY(text->isVisible());
        QCOMPARE(text->text(), QString("Сервер не подтвердил команду"));
        QTest::mouseRelease(dialog->ButtonRight(), Qt::LeftButton);
    }

private:
    // Camera 1's window, shown with its controls, on a server with the fault.
    void OpenWindow(sim::Fault fault)
    {
        sim::ServerConfig config;
        config.cameraCount = 2;
        config.password = "pw";
        m_server = std::make_unique<sim::OrloSimServer>(config);
        m_server->SetFault(fault);
        QVERIFY(m_server->Start());
        m_manager = std::make_unique<DialogCameraViewManager>(nullptr, test_support::ConnectedLink(*m_server, "pw"));
        m_manager->ToggleCameraWindow(1, nullptr);
        m_window = m_manager->Window(1);
        QVERIFY(m_window);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->Form().pushButtonToggleControls->click();
    }

    std::unique_ptr<sim::OrloSimServer> m_server;
    std::unique_ptr<DialogCameraViewManager> m_manager;
    std::shared_ptr<DialogCameraView> m_window;
};

QTEST_MAIN(HostileServerTest)
#include "HostileServerTest.moc"
