#include "app/Controller.h"
#include "app/Loktara.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "journal/JournalEvent.h"
#include "journalview/JournalDock.h"
#include "map/SceneView.h"
#include "video/ClipExportDialog.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/IDialogCameraViewManager.h"

#include "support/CameraWindows.h"
#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

using test_support::Camera;
using test_support::Server;

namespace {

constexpr double kSecond = 1.0 / 86400;
// 2025-12-09 10:20:30 by the servers' wall clock.
constexpr double kMoment = 46000.0 + (10 * 3600 + 20 * 60 + 30) * kSecond;

// The server as a dialog was given it, without its password (compared
// apart, so that a failure message never prints it).
QString Described(const ServerRecord& server)
{
    return QString::fromStdString(server.Address) + ':' + QString::number(server.Port);
}

} // namespace

// Where "Экспорт фрагмента…" is found: a camera window in the archive and a
// journal row. Each opens a dialog of its own for the camera, at the moment
// asked for, with the camera's server and its password from the program's
// server lists or, when they do not name it, from the link. And the
// settings dialog, which shows the key the clips' manifests are signed with.
class ClipExportEntryTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir, "plan.svg"));
        MapRecord map = test_support::Map("Site", "plan.svg", {Server("b-host", 5001, "pw-map")},
                                          {Camera(2, 10, 20), Camera(3, 100, 50)});
        QVERIFY(SettingsManager::WriteMapFile(m_dir->File("maps/Site.xml"), &map));
        GeneralSettings settings;
        settings.Servers = {Server("a-host", 5002, "pw-a")};
        settings.Name = "Site";
        settings.Evidence.Folder = m_dir->File("evidence").toStdString();
        QVERIFY(SettingsManager::WriteSettings(m_dir->File("settings.xml"), settings));

        m_link = std::make_shared<test_support::FakeServerLink>();
        ServerStateInfo b = test_support::ServerState("b-host", 5001, kStateConnected, 1, 8);
        b.password = "pw-link";
        m_link->SetStates({b});
        // Camera 2 has shown JPEG pictures, camera 3 nothing yet.
        m_link->SetCameraCoding(2, VideoCoding::Jpeg);
        m_window = std::make_unique<Loktara>();
        m_controller =
            std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(), m_link);
        m_window->resize(800, 600);
        m_window->show();
        QTRY_VERIFY(m_window->View()->MapItem() != nullptr);
    }
    void cleanup()
    {
        m_controller.reset();
        m_window.reset();
        m_link.reset();
        m_dir.reset();
    }

    void CameraWindowInTheArchive()
    {
        m_controller->SlotCameraLeftClick(2);
        DialogCameraView* window = nullptr;
        QTRY_VERIFY((window = gui_test::CameraWindow(m_window.get(), 2)) && window->HasInfo());
        QPushButton* button = window->Form().pushButtonExportClip;
        QCOMPARE(button->toolTip(), QString("Экспорт фрагмента…"));
        QVERIFY(button->isHidden()); // live (shown with the panel, which is hidden)
        window->SetArchive(true);
        QVERIFY(window->State() != ArchiveLive);
        QVERIFY(!button->isHidden());
        window->ShowArchiveCurrent(kMoment);

        // Two requests, two dialogs: exports may run side by side.
        button->click();
        button->click();
        QTRY_COMPARE(Dialogs().size(), 2);
        for (ClipExportDialog* dialog : Dialogs()) {
            QCOMPARE(dialog->Source().camera, 2);
            QCOMPARE(Described(dialog->Source().server), QString("b-host:5001"));
            QVERIFY(dialog->Source().server.Username == "pw-link");
            QCOMPARE(dialog->Source().time, kMoment);
            QCOMPARE(dialog->findChild<QLineEdit*>("lineEditFile")->text(),
                     QDir(m_dir->File("evidence")).filePath("camera2_2025-12-09_10-20-00.mkv"));
        }
    }

    void JournalRow_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("password");
        QTest::newRow("in the settings' list") << 12 << "A-HOST:5002"
                                               << "a-host:5002"
                                               << "pw-a";
        QTest::newRow("on the shown map") << 3 << "b-host:5001"
                                          << "b-host:5001"
                                          << "pw-map";
        QTest::newRow("no server named: the link's") << 3 << ""
                                                     << "b-host:5001"
                                                     << "pw-link";
        QTest::newRow("a server no longer listed: the link's") << 4 << "c-host:5001"
                                                               << "b-host:5001"
                                                               << "pw-link";
    }
    void JournalRow()
    {
        QFETCH(int, camera);
        QFETCH(QString, server);
        QFETCH(QString, expected);
        QFETCH(QString, password);
        const qint64 timeMs = journal::OleDateToMs(kMoment) + 250;
        QVERIFY(Journal());
        emit Journal()->SignalExportClip(camera, timeMs, server);
        QTRY_COMPARE(Dialogs().size(), 1);
        const clip_export::Source& source = Dialogs().front()->Source();
        QCOMPARE(source.camera, camera);
        QCOMPARE(Described(source.server), expected);
        QVERIFY(QString::fromStdString(source.server.Username) == password);
        QCOMPARE(journal::OleDateToMs(source.time), timeMs);
    }

    // A camera no window has shown: its coding is learned from one live
    // picture before the clip's name is taken as proposed (a JPEG camera's
    // clip as recorded is Matroska), and an export as recorded waits.
    void CodingOfACameraNotSeenIsLearnedBeforeTheName()
    {
        emit Journal()->SignalExportClip(3, journal::OleDateToMs(kMoment), "b-host:5001");
        QTRY_COMPARE(Dialogs().size(), 1);
        ClipExportDialog* dialog = Dialogs().front();
        auto* file = dialog->findChild<QLineEdit*>("lineEditFile");
        auto* message = dialog->findChild<QLabel*>("labelMessage");
        QCOMPARE(message->text(), QString("Определяется кодирование видео камеры…"));
        const auto watching = [this] {
            for (const auto& s : m_link->LiveSubscriptions())
                if (s.camera == 3)
                    return true;
            return false;
        };
        QVERIFY(watching());
        dialog->findChild<QPushButton*>("pushButtonExport")->click();
        QCOMPARE(message->text(), QString("Кодирование видео камеры ещё определяется: имя файла зависит от него"));

        m_link->SetCameraCoding(3, VideoCoding::Jpeg);
        QTRY_COMPARE(file->text(), QDir(m_dir->File("evidence")).filePath("camera3_2025-12-09_10-20-00.mkv"));
        QVERIFY(message->text().isEmpty());
        QTRY_VERIFY(!watching());
    }

    void CameraOnNoServerIsSaid()
    {
        emit Journal()->SignalExportClip(40, journal::OleDateToMs(kMoment), QString());
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = m_window->findChild<QMessageBox*>()) != nullptr);
        QCOMPARE(box->text(), QString("Камера 40 не найдена на серверах: экспорт невозможен"));
        QVERIFY(Dialogs().empty());
    }

    // The settings dialog shows the public half of the installation's
    // signing key (made at the first need), as the key file holds it.
    void SettingsShowTheInstallationsKey()
    {
        QString shown;
        gui_test::HandleNextModal([&shown](QWidget* modal) {
            if (auto* key = modal->findChild<QLineEdit*>("lineEditSigningKey"))
                shown = key->text();
            modal->close();
        });
        m_controller->SlotShowAppSettings();
        QFile keyFile(m_dir->File("evidence-key.json"));
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        const QString stored = QJsonDocument::fromJson(keyFile.readAll()).object().value("publicKey").toString();
        QCOMPARE(stored.size(), 64);
        QCOMPARE(shown, stored);
    }

private:
    journalview::JournalDock* Journal() const
    {
        return qobject_cast<journalview::JournalDock*>(m_window->JournalDock());
    }
    QList<ClipExportDialog*> Dialogs() const { return m_window->findChildren<ClipExportDialog*>(); }

    std::unique_ptr<test_support::TempFolder> m_dir;
    std::shared_ptr<test_support::FakeServerLink> m_link;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(ClipExportEntryTest)
#include "ClipExportEntryTest.moc"
