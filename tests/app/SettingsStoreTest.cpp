// settings.xml kept by the program: read once, written after a change with
// what the running program remembers, a damaged file kept beside, and a
// file that cannot be written said.

#include "app/SettingsStore.h"
#include "config/SettingsManager.h"

#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QtTest>

#include <memory>

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<test_support::TempFolder>(); }
    void cleanup() { m_dir.reset(); }

    // A change asks for a write: it comes soon, with the session collected
    // just before it.
    void RequestedSaveWritesTheCollectedSession()
    {
        controller::SettingsStore store(Path(), nullptr);
        QVERIFY(!store.Read()); // no file yet: the defaults
        int collected = 0;
        store.SetSessionCollector([&collected](GeneralSettings& s) {
            ++collected;
            s.Name = "Plan";
        });
        store.Settings().Width = 640;
        store.RequestSave();
        store.RequestSave(); // the same write
        QTRY_VERIFY(QFile::exists(Path()));
        GeneralSettings written;
        QVERIFY(SettingsManager::ReadSettings(Path(), written));
        QCOMPARE(written.Name, std::string("Plan"));
        QCOMPARE(written.Width, 640);
        QCOMPARE(collected, 1);

        // At quit the settings are written as they stand.
        store.Settings().Name = "Other";
        QVERIFY(store.SaveAtQuit());
        QVERIFY(SettingsManager::ReadSettings(Path(), written));
        QCOMPARE(written.Name, std::string("Other"));
        QCOMPARE(collected, 1);
    }

    // A file that cannot be read is kept beside before it is replaced.
    void DamagedFileIsKeptBesideBeforeItIsReplaced()
    {
        const std::string damaged = "<GeneralSettings><Common";
        QVERIFY(test_support::WriteFile(Path(), damaged));
        controller::SettingsStore store(Path(), nullptr);
        QVERIFY(!store.Read());
        QVERIFY(store.SaveNow());
        QCOMPARE(test_support::ReadFile(Path() + ".damaged"), damaged);
        GeneralSettings written;
        QVERIFY(SettingsManager::ReadSettings(Path(), written));
    }

    // While running a failed write is said once (each is logged), until a
    // write succeeds again; at quit it is always said.
    void FailedWriteIsSaidOnceWhileRunningAndAlwaysAtQuit()
    {
        controller::SettingsStore store(Path(), nullptr);
        store.Read();
        QVERIFY(QDir().mkpath(Path())); // a folder in the file's place
        const QString expected = QString("Не удалось сохранить настройки в файл %1").arg(Path());
        test_support::MessageCapture messages;

        QString said;
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        QVERIFY(!store.SaveNow());
        QCOMPARE(said, expected);
        // The message box is modal: a second one would hold the write up
        // until answered, so returning shows it was not shown.
        QVERIFY(!store.SaveNow());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(messages.Lines().filter("settings could not be written").size(), 2);

        // Written again, then failing again: said again.
        QVERIFY(QDir(Path()).removeRecursively());
        QVERIFY(store.SaveNow());
        QVERIFY(QFile::remove(Path()));
        QVERIFY(QDir().mkpath(Path()));
        said.clear();
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        QVERIFY(!store.SaveNow());
        QCOMPARE(said, expected);

        said.clear();
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        QVERIFY(!store.SaveAtQuit());
        QCOMPARE(said, expected);
    }

private:
    QString Path() const { return m_dir->Path() + "/settings.xml"; }

    std::unique_ptr<test_support::TempFolder> m_dir;
};

QTEST_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
