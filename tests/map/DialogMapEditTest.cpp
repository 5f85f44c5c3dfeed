/*
 * Drives the map edit dialog through its own widgets and checks what it leaves in the map record,
 * the settings and the maps folder. Before each test, a temporary folder is filled with two maps,
 * Plan and Other, and a record describing Plan. A test may alter that record, then opens the
 * dialog, acts on named fields and buttons, and compares the dialog's result code, the record and
 * the folder's file list. Modal boxes and file choosers block the click that raises them, so their
 * answers are arranged before that click.
 */
#include "map/DialogMapEdit.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"

#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using test_support::Server;

namespace {

// Leaves a file of one byte. That is enough where only a file's presence and name matter, and it
// differs from the longer contents other tests write. A failed QVERIFY in here returns from the
// helper only, not from the calling test.
void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Plain files alone, sorted by name, so a whole folder can be compared with a fixed list;
// subfolders do not appear.
QStringList Files(const QString& directory)
{
    return QDir(directory).entryList(QDir::Files, QDir::Name);
}

} // namespace

class DialogMapEditTest : public QObject
{
    Q_OBJECT

private slots:
    // Conversions between QString and local 8-bit text use UTF-8 from here on, whatever locale the
    // test runs under.
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    // Runs before each test and each data row, so no row sees files or records changed by another.
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir));
        // The trailing slash matters: file names are appended to this directly, here and in the
        // tests.
        m_maps = m_dir->Path() + "/maps/";
        Touch(m_maps + "Plan.xml");
        Touch(m_maps + "Plan.png");
        Touch(m_maps + "Other.xml");
        m_map = MapRecord();
        m_map.Name = "Plan";
        m_map.Source = SourceImageFile;
        m_map.Path = "Plan.png";
        m_map.Servers = {Server("10.0.0.2", 5001, "b")};
        m_map.Cameras = {test_support::Camera(4, 10, 10)};
        m_settings = GeneralSettings();
        m_settings.Servers = {Server("10.0.0.1", 5001, "a"), Server("10.0.0.2", 5001, "b"),
                              Server("10.0.0.2", 6001, "c")};
    }
    // The dialog goes first, while the folder whose path it was given still exists.
    void cleanup()
    {
        m_dialog.reset();
        m_dir.reset();
    }

    void ControlsShowTheMapAndItsServers()
    {
        // Set before Open, since the dialog fills its fields from the record as it comes up.
        m_map.lat1 = 55.7558261;
        Open(false);
        QCOMPARE(Edit("editMapName")->text(), QString("Plan"));
        QCOMPARE(Edit("editFilePath")->text(), QString("Plan.png"));
        QVERIFY(m_dialog->findChild<QRadioButton*>("radioFile")->isChecked());
        QVERIFY(Edit("editFilePath")->isEnabled());
        QVERIFY(!Edit("editZM5Server")->isEnabled());
        QCOMPARE(Edit("editLat1")->text(), QString("55.7558"));
        QStringList checked;
        QListWidget* list = Servers();
        QCOMPARE(list->count(), 3);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                checked << list->item(i)->text();
        QCOMPARE(checked, QStringList({"10.0.0.2:5001"}));
        QVERIFY(Button("buttonDeleteMap")->isVisible());

        // Saved again, the coordinate keeps six significant digits.
        Button("buttonSaveData")->click();
        QCOMPARE(m_dialog->result(), int(DialogMapEdit::Saved));
        // The digits beyond the field's text are gone: 55.7558261 was shown as 55.7558, and that
        // text is what is read back. QCOMPARE's tolerance for doubles is far finer than this
        // difference.
        QCOMPARE(m_map.lat1, 55.7558);
    }

    void NewMapHasNoDeleteButton()
    {
        MapRecord fresh;
        m_map = fresh;
        Open(true);
        QVERIFY(!Button("buttonDeleteMap")->isVisible());
        QVERIFY(!Button("buttonDeleteMap")->isEnabled());
        // An empty name saves nothing.
        Button("buttonSaveData")->click();
        QVERIFY(m_dialog->isVisible());
        // Zero is what a QDialog reports until it is finished, so the click has not closed it with
        // any outcome.
        QCOMPARE(m_dialog->result(), 0);
    }

    void SavingUnderItsOwnNamePassesAndAnotherMapsNameIsRefused()
    {
        Open(false);
        Edit("editMapName")->setText("Other");
        QString message;
        // Arranged before the click, because the click does not return until the message box is
        // answered.
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &message);
        Button("buttonSaveData")->click();
        // Other.xml in the maps folder is the only thing here that makes the name "Other" taken.
        QCOMPARE(message, QString("Карта с именем \"Other\" уже существует."));
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_map.Name, std::string("Plan"));

        // Plan.xml exists as well, yet the name passes because it is the edited map's own.
        Edit("editMapName")->setText("Plan");
        Button("buttonSaveData")->click();
        QCOMPARE(m_dialog->result(), int(DialogMapEdit::Saved));
        // The image was not copied onto itself, and nothing else appeared.
        QCOMPARE(Files(m_maps), QStringList({"Other.xml", "Plan.png", "Plan.xml"}));
        QCOMPARE(m_map.Path, std::string("Plan.png"));
        QCOMPARE(int(m_map.Cameras.size()), 1);
    }

    // Names that could reach outside the maps folder, act as file patterns or hold an unprintable
    // character. The first one, "../Plan2", would land beside the maps folder, which is why the
    // test looks there too.
    void DangerousNamesAreRefusedAndTouchNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << "../Plan2";
        QTest::newRow("separator") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("leading dot") << ".hidden";
        QTest::newRow("wildcard") << "*";
        QTest::newRow("question mark") << "a?";
        QTest::newRow("control character") << QString("a") + QChar(1);
    }
    void DangerousNamesAreRefusedAndTouchNothing()
    {
        QFETCH(QString, name);
        Open(false);
        Edit("editMapName")->setText(name);
        QString message;
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &message);
        Button("buttonSaveData")->click();
        // Only the beginning is compared, so the rest of the wording may differ between rows.
        QVERIFY(message.startsWith("Название карты"));
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_map.Name, std::string("Plan"));
        QCOMPARE(Files(m_maps), QStringList({"Other.xml", "Plan.png", "Plan.xml"}));
        // The maps folder itself is not listed, being a folder, so the list is empty unless a file
        // was written one level too high.
        QCOMPARE(Files(m_dir->Path()), QStringList());
    }

    void ChosenImageIsCopiedUnderTheMapsName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("copy");
        // The kind of image is recognised whatever the case of the suffix, while the copy keeps
        // the suffix as it was: "drawing.SVG" becomes "Yard.SVG".
        QTest::newRow("upper-case SVG") << "drawing.SVG" << int(SourceSvgFile) << "Yard.SVG";
        QTest::newRow("jpg") << "photo.jpg" << int(SourceImageFile) << "Yard.jpg";
    }
    void ChosenImageIsCopiedUnderTheMapsName()
    {
        QFETCH(QString, file);
        QFETCH(int, source);
        QFETCH(QString, copy);
        const QString chosen = m_dir->Path() + "/" + file;
        Touch(chosen);
        Open(false);
        Edit("editMapName")->setText("Yard");
        gui_test::HandleNextModal([chosen](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            dialog->selectFile(chosen);
            // QFileDialog makes accept() protected; it is public in QDialog, hence the cast.
            static_cast<QDialog*>(dialog)->accept();
        });
        Button("buttonChooseFile")->click();
        // The field shows the bare file name, though the file lies outside the maps folder; the
        // dialog has to remember the full path until it saves.
        QCOMPARE(Edit("editFilePath")->text(), file);
        Button("buttonSaveData")->click();
        QCOMPARE(m_dialog->result(), int(DialogMapEdit::Saved));
        QCOMPARE(m_map.Source, source);
        QCOMPARE(m_map.CoordType, int(CoordPixels));
        QCOMPARE(QString::fromStdString(m_map.Path), copy);
        QVERIFY(QFile::exists(m_maps + copy));
        // The chosen file is copied, not moved.
        QVERIFY(QFile::exists(chosen));
    }

    // Another image for a map replaces its old one; an image that cannot be
    // put in place is said, the dialog stays open and the map is unchanged.
    void ChosenImageReplacesTheOldOneOrTheDialogSaysWhy()
    {
        const QString chosen = m_dir->Path() + "/fresh.png";
        // The text differs from the "x" already in Plan.png, so a skipped replacement would show.
        QVERIFY(test_support::WriteFile(chosen, "new picture"));
        Open(false);
        ChooseImage(chosen);
        Button("buttonSaveData")->click();
        QCOMPARE(m_dialog->result(), int(DialogMapEdit::Saved));
        QCOMPARE(test_support::ReadFile(m_maps + "Plan.png"), std::string("new picture"));
        QCOMPARE(Files(m_maps), QStringList({"Other.xml", "Plan.png", "Plan.xml"})); // no temporary file left

        // The target cannot be written: a folder stands in its way.
        QVERIFY(QDir(m_maps).mkdir("Yard.png"));
        const MapRecord before = m_map;
        // Replaces the saved dialog with a new one on the same record, which still names Plan and
        // Plan.png.
        Open(false);
        Edit("editMapName")->setText("Yard");
        ChooseImage(chosen);
        QString message;
        gui_test::AnswerNextMessageBox(QMessageBox::Ok, &message);
        Button("buttonSaveData")->click();
        // The message must name both the source and the target in full; whatever follows them is
        // left open.
        QVERIFY2(
            message.startsWith("Не удалось скопировать изображение карты " + chosen + " в файл " + m_maps + "Yard.png"),
            qPrintable(message));
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_map.Name, before.Name);
        QCOMPARE(m_map.Path, before.Path);
    }

    // An image path typed into the field rather than chosen: a readable
    // image there is copied under the map's name; otherwise the dialog says
    // why and stays open, with the map unchanged and nothing copied.
    void TypedImagePath_data()
    {
        QTest::addColumn<QString>("typed");   // %1: the test's folder
        QTest::addColumn<QString>("message"); // %1: the test's folder; empty: saved
        QTest::addColumn<QString>("saved");   // the map's image when saved
        QTest::newRow("missing") << "%1/nowhere/plan.png"
                                 << "Файл изображения карты не найден: %1/nowhere/plan.png"
                                 << "";
        QTest::newRow("a folder") << "%1/maps"
                                  << "Изображение карты должно быть файлом, а %1/maps — папка"
                                  << "";
        QTest::newRow("not an image") << "%1/notes.txt"
                                      << "Изображение карты должно быть файлом PNG, BMP, JPEG или SVG: %1/notes.txt"
                                      << "";
        QTest::newRow("full path") << "%1/fresh.PNG"
                                   << ""
                                   << "Sklad.PNG";
        // A bare name is looked up in the maps folder, so Plan.png there is copied to Sklad.png.
        // This text has no %1; arg() then returns it unchanged and merely prints a warning.
        QTest::newRow("name in the maps folder") << "Plan.png"
                                                 << ""
                                                 << "Sklad.png";
    }
    void TypedImagePath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, saved);
        QVERIFY(test_support::WriteFile(m_dir->Path() + "/fresh.PNG", "typed picture"));
        QVERIFY(test_support::WriteFile(m_dir->Path() + "/notes.txt", "not a picture"));
        // A new map starts from an empty record, so any name or path found in it after a refusal
        // would have come from the dialog.
        m_map = MapRecord();
        Open(true);
        const QStringList before = Files(m_maps);
        Edit("editMapName")->setText("Sklad");
        Edit("editFilePath")->setText(typed.arg(m_dir->Path()));
        QString said;
        // An answer is arranged only where a message is expected, so none is left waiting in the
        // rows that save.
        if (!message.isEmpty())
            gui_test::AnswerNextMessageBox(QMessageBox::Ok, &said);
        Button("buttonSaveData")->click();
        if (message.isEmpty()) {
            QCOMPARE(m_dialog->result(), int(DialogMapEdit::Saved));
            QCOMPARE(QString::fromStdString(m_map.Path), saved);
            QVERIFY(QFile::exists(m_maps + saved));
            return;
        }
        QCOMPARE(said, message.arg(m_dir->Path()));
        QVERIFY(m_dialog->isVisible());
        QVERIFY(m_dialog->result() != int(DialogMapEdit::Saved));
        QVERIFY(m_map.Name.empty());
        QVERIFY(m_map.Path.empty());
        QCOMPARE(Files(m_maps), before);
    }

    void RenamingCopiesTheCurrentImageUnderTheNewName()
    {
        Open(false);
        Edit("editMapName")->setText("Yard");
        Button("buttonSaveData")->click();
        QCOMPARE(m_dialog->result(), int(DialogMapEdit::Saved));
        // No image was chosen here: Plan.png, named by the record, serves as the source, and its
        // suffix goes to the new name. No Yard.xml appears in the list below, as the dialog
        // changes the record and the image but does not write the map's file.
        QCOMPARE(m_map.Path, std::string("Yard.png"));
        // The old files stay: the caller removes them.
        QCOMPARE(Files(m_maps), QStringList({"Other.xml", "Plan.png", "Plan.xml", "Yard.png"}));
    }

    void MapServerSourceAndChosenServersAreSaved()
    {
        Open(false);
        m_dialog->findChild<QRadioButton*>("radioZM5")->click();
        QVERIFY(Edit("editZM5Server")->isEnabled());
        QVERIFY(!Button("buttonChooseFile")->isEnabled());
        Edit("editZM5Server")->setText("maps.local");
        Edit("editZM5Port")->setText("6000");
        m_dialog->findChild<QCheckBox*>("checkBoxShowAlarmsDM")->setChecked(true);
        // Rows follow the settings' order: the first and third are picked, and the one the map had
        // is dropped.
        Servers()->item(0)->setCheckState(Qt::Checked);
        Servers()->item(1)->setCheckState(Qt::Unchecked);
        Servers()->item(2)->setCheckState(Qt::Checked);
        Button("buttonSaveData")->click();
        QCOMPARE(m_map.Source, int(SourceZemlo5));
        // The coordinates' type follows the source: geographic for the map server, pixels for an
        // image file.
        QCOMPARE(m_map.CoordType, int(CoordGeo));
        QCOMPARE(m_map.Server, std::string("maps.local"));
        QCOMPARE(m_map.Port, 6000);
        QCOMPARE(m_map.ShowAlarmsDM, 1);
        QCOMPARE(int(m_map.Servers.size()), 2);
        QCOMPARE(m_map.Servers[0].Address, std::string("10.0.0.1"));
        QCOMPARE(m_map.Servers[1].Port, 6001);
        // A row shows address and port only, so the user name proves that the whole entry was
        // taken from the settings.
        QCOMPARE(m_map.Servers[1].Username, std::string("c"));
        // Choosing two servers for the map leaves the settings' own list of three alone.
        QCOMPARE(int(m_settings.Servers.size()), 3);
    }

    void ServerListButtonEditsTheSettingsAndKeepsTheChecks()
    {
        Open(false);
        // This check is not saved in the record yet, so it can survive the refill of the list only
        // if it is carried over from the list itself.
        Servers()->item(0)->setCheckState(Qt::Checked);
        gui_test::HandleNextModal([](QWidget* settings) {
            QCOMPARE(settings->objectName(), QString("DialogAppSettings"));
            // The server list mode leaves only the servers and the start-up map.
            QVERIFY(!settings->findChild<QWidget*>("groupBoxCamStateIndication")->isEnabled());
            settings->findChild<QLineEdit*>("lineEditORLOAddress")->setText("10.0.0.9");
            settings->findChild<QLineEdit*>("lineEditORLOPort")->setText("7001");
            settings->findChild<QLineEdit*>("lineEditORLOPassword")->setText("p");
            settings->findChild<QPushButton*>("pushButtonORLOAddServer")->click();
            settings->findChild<QPushButton*>("pushButtonSave")->click();
        });
        Button("pushButtonAppSettings")->click();
        QCOMPARE(int(m_settings.Servers.size()), 4);
        QCOMPARE(Servers()->count(), 4);
        QCOMPARE(Servers()->item(3)->text(), QString("10.0.0.9:7001"));
        QStringList checked;
        for (int i = 0; i < Servers()->count(); ++i)
            if (Servers()->item(i)->checkState() == Qt::Checked)
                checked << Servers()->item(i)->text();
        // The added server comes last and unchecked; the check made by hand and the one from the
        // record both remain.
        QCOMPARE(checked, QStringList({"10.0.0.1:5001", "10.0.0.2:5001"}));
    }

    void CancelLeavesTheMapAsItWas()
    {
        Open(false);
        Edit("editMapName")->setText("Yard");
        Servers()->item(1)->setCheckState(Qt::Unchecked);
        Button("buttonCancel")->click();
        QCOMPARE(m_dialog->result(), int(DialogMapEdit::Cancelled));
        QCOMPARE(m_map.Name, std::string("Plan"));
        QCOMPARE(int(m_map.Servers.size()), 1);
    }

    // The first answer decides whether to delete at all, the second whether the image goes too.
    // Cancel at the second question therefore still deletes the map. A second of -1 means that
    // question is not expected, and a result of -1 that the dialog stays open.
    void DeletingAsksTwice_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("result");
        QTest::newRow("map only") << int(QMessageBox::Yes) << int(QMessageBox::Cancel) << int(DialogMapEdit::DeleteMap);
        QTest::newRow("map and image") << int(QMessageBox::Yes) << int(QMessageBox::Yes)
                                       << int(DialogMapEdit::DeleteMapAndImage);
        QTest::newRow("not at all") << int(QMessageBox::Cancel) << -1 << -1;
    }
    void DeletingAsksTwice()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, result);
        Open(false);
        QStringList questions;
        gui_test::HandleNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            questions << box->text();
            // The second question follows as soon as the first is answered, so its answer must be
            // arranged before the click below.
            if (second >= 0)
                gui_test::AnswerNextMessageBox(second, nullptr);
            box->button(QMessageBox::StandardButton(first))->click();
        });
        Button("buttonDeleteMap")->click();
        if (second >= 0)
            QTRY_VERIFY(!m_dialog->isVisible());
        QCOMPARE(questions.first(), QString("Удалить эту карту?"));
        if (result < 0) {
            QVERIFY(m_dialog->isVisible());
            QCOMPARE(m_dialog->result(), 0);
        } else {
            QCOMPARE(m_dialog->result(), result);
        }
        // True of all three rows: the dialog only reports the decision in its result and removes
        // no file itself.
        QCOMPARE(Files(m_maps), QStringList({"Other.xml", "Plan.png", "Plan.xml"}));
    }

private:
    // Shows the dialog without running it modally, so the test goes on and can work its widgets
    // and read result() later. The wait for exposure makes the isVisible() checks meaningful.
    void Open(bool newMap)
    {
        m_dialog = std::make_unique<DialogMapEdit>(m_map, m_settings, m_maps, newMap);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    // The handler holds its own copy of the path and is set before the click, which returns only
    // after the file dialog is closed.
    void ChooseImage(const QString& path)
    {
        gui_test::HandleNextModal([path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        Button("buttonChooseFile")->click();
    }
    // These look up widgets by object name; findChild gives null for a name the dialog does not
    // have, so a renamed widget must be renamed in the tests too.
    QLineEdit* Edit(const char* name) const { return m_dialog->findChild<QLineEdit*>(name); }
    QPushButton* Button(const char* name) const { return m_dialog->findChild<QPushButton*>(name); }
    QListWidget* Servers() const { return m_dialog->findChild<QListWidget*>("listWidgetOrloServers"); }

    std::unique_ptr<test_support::TempFolder> m_dir;
    QString m_maps;
    MapRecord m_map;
    GeneralSettings m_settings;
    // Declared last and so destroyed first, before the record and settings it was built on.
    std::unique_ptr<DialogMapEdit> m_dialog;
};

QTEST_MAIN(DialogMapEditTest)
#include "DialogMapEditTest.moc"
