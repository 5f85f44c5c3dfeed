#include "support/GuiTestSupport.h"
#include "support/Records.h"

#include "config/EvidenceFolder.h"
#include "map/DialogAppSettings.h"
#include "map/OrloTableModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using test_support::Server;

namespace {

const char kPasswordMask[] = "********";

// The dialog's child of that name; a missing one ends the run at once, since
// every later step would act on nothing.
template <typename T> T* Child(const QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QString::fromUtf8(name));
    if (!child)
        qFatal("the dialog has no %s named %s", T::staticMetaObject.className(), name);
    return child;
}

// Replaces a line edit's text by typing, as the user does.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

void Click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Check boxes and radio buttons are pressed with the space bar: a mouse
// click must land on the indicator or the caption.
void Press(QAbstractButton* button)
{
    QTest::keyClick(button, Qt::Key_Space);
}

void AddServer(const QWidget& dialog, const QString& address, const QString& port, const QString& password)
{
    TypeInto(Child<QLineEdit>(dialog, "lineEditORLOAddress"), address);
    TypeInto(Child<QLineEdit>(dialog, "lineEditORLOPort"), port);
    TypeInto(Child<QLineEdit>(dialog, "lineEditORLOPassword"), password);
    Click(Child<QPushButton>(dialog, "pushButtonORLOAddServer"));
}

QAbstractItemModel* ServerModel(const QWidget& dialog)
{
    return Child<QTableView>(dialog, "tableViewORLOServers")->model();
}

// The servers as shown in the table: "address:port", one per row.
QStringList ShownServers(const QWidget& dialog)
{
    const QAbstractItemModel* model = ServerModel(dialog);
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->index(row, 0).data().toString() + ':' + model->index(row, 1).data().toString();
    return rows;
}

// Every field of the records except the password, which is compared apart
// so that a failure message never prints one.
QStringList Describe(const std::vector<ServerRecord>& servers)
{
    QStringList rows;
    for (const ServerRecord& s : servers)
        rows << QStringLiteral("%1:%2 traffic %3 status %4")
                    .arg(QString::fromStdString(s.Address))
                    .arg(s.Port)
                    .arg(s.Traffic)
                    .arg(s.Status);
    return rows;
}

bool SamePasswords(const std::vector<ServerRecord>& a, const std::vector<ServerRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Username != b[i].Username)
            return false;
    return true;
}

QStringList Describe(const GeneralSettings& s)
{
    QStringList fields = {QStringLiteral("Done %1 Show %2 Type %3").arg(s.Done).arg(s.Show).arg(s.Type),
                          QStringLiteral("Size %1x%2").arg(s.Width).arg(s.Height),
                          QStringLiteral("Archive %1 RemoveOnMapChange %2 LoadLatestMap %3")
                              .arg(s.EnableArchiveControls)
                              .arg(s.RemoveOnMapChange)
                              .arg(s.LoadLatestMap),
                          QStringLiteral("Name %1").arg(QString::fromStdString(s.Name))};
    for (const CameraWindowSettings& w : s.CameraWindowSettings)
        fields << QStringLiteral("Window %1 %2,%3 %4x%5").arg(w.Camera).arg(w.X).arg(w.Y).arg(w.Width).arg(w.Height);
    for (const WindowOnScreen& w : s.WindowsOnScreen)
        fields << QStringLiteral("On screen %1 %2").arg(w.Camera).arg(QString::fromStdString(w.Server.Address));
    return fields + Describe(s.Servers);
}

// Settings with no field at its default value, so that a field lost on the
// way through the dialog shows.
GeneralSettings SampleSettings()
{
    GeneralSettings s;
    s.Done = 1;
    s.Show = 0;
    s.Type = IndicationTint;
    s.Width = 640;
    s.Height = 480;
    s.EnableArchiveControls = 0;
    s.RemoveOnMapChange = 1;
    s.LoadLatestMap = 0;
    s.Servers = {Server("192.168.10.2", 5001, "alpha"), Server("cams.local", 6001, "beta", 250000)};
    CameraWindowSettings window;
    window.Camera = 7;
    window.X = 10;
    window.Y = 20;
    window.Width = 320;
    window.Height = 240;
    s.CameraWindowSettings = {window};
    s.Name = "floor-2";
    s.WindowsOnScreen = {WindowOnScreen{3, Server("cams.local", 6001, "beta")}};
    return s;
}

// Runs the dialog modally: act() does what the user does in it, then the
// named button is clicked. Gives exec()'s result.
int RunModal(DialogAppSettings& dialog, std::function<void(const QWidget&)> act, const char* closingButton)
{
    gui_test::HandleNextModal([&dialog, act, closingButton](QWidget* modal) {
        if (modal != &dialog) {
            modal->close();
            return;
        }
        act(dialog);
        Click(Child<QPushButton>(dialog, closingButton));
    });
    return dialog.exec();
}

const char* const kAllWidgets[] = {"groupBoxCamStateIndication",
                                   "radioButtonCSCircle",
                                   "radioButtonCSColor",
                                   "radioButtonCSNone",
                                   "groupBoxOrloSettings",
                                   "tableViewORLOServers",
                                   "label",
                                   "lineEditORLOAddress",
                                   "label_2",
                                   "lineEditORLOPort",
                                   "label_3",
                                   "lineEditORLOPassword",
                                   "pushButtonORLOAddServer",
                                   "pushButtonORLODelServersSelected",
                                   "checkBoxRemoveVideoOnMapChange",
                                   "labelDefaultImageWidthHeight",
                                   "lineEditVideoWidth",
                                   "labelDefaultImageWidthHeightCross",
                                   "lineEditVideoHeight",
                                   "checkBoxLoadLatestMap",
                                   "checkBoxEnableArchiveControls",
                                   "pushButtonSave",
                                   "pushButtonCancel"};

} // namespace

class DialogAppSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The deletion trace lines are checked below.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    }

    void WidgetsHaveTheirNamesCaptionsAndPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("parentName");
        const QString dialog = QStringLiteral("DialogAppSettings");
        const QString states = QStringLiteral("groupBoxCamStateIndication");
        const QString servers = QStringLiteral("groupBoxOrloSettings");
        auto row = [](const char* name, const char* className, const char* caption, const QString& parent) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(className) << QString::fromUtf8(caption)
                                << parent;
        };
        row("groupBoxCamStateIndication", "QGroupBox", "Индикация состояния камеры", dialog);
        row("radioButtonCSCircle", "QRadioButton", "Цвет окружности, описывающей иконку", states);
        row("radioButtonCSColor", "QRadioButton", "Цвет иконки", states);
        row("radioButtonCSNone", "QRadioButton", "Не отображать состояние", states);
        row("groupBoxOrloSettings", "QGroupBox", "Серверы OrloCenter", dialog);
        row("tableViewORLOServers", "QTableView", "", servers);
        row("label", "QLabel", "Адрес", servers);
        row("lineEditORLOAddress", "QLineEdit", "", servers);
        row("label_2", "QLabel", "Порт", servers);
        row("lineEditORLOPort", "QLineEdit", "5001", servers);
        row("label_3", "QLabel", "Пароль", servers);
        row("lineEditORLOPassword", "QLineEdit", "", servers);
        row("pushButtonORLOAddServer", "QPushButton", "Добавить", servers);
        row("pushButtonORLODelServersSelected", "QPushButton", "Удалить выбранные", servers);
        row("checkBoxRemoveVideoOnMapChange", "QCheckBox", "Закрывать окна камер при переключении карты", dialog);
        row("labelDefaultImageWidthHeight", "QLabel", "Размер окна видео по умолчанию (в пикселях)", dialog);
        row("lineEditVideoWidth", "QLineEdit", "640", dialog);
        row("labelDefaultImageWidthHeightCross", "QLabel", "x", dialog);
        row("lineEditVideoHeight", "QLineEdit", "480", dialog);
        row("checkBoxLoadLatestMap", "QCheckBox", "Загружать предыдущую карту при запуске программы", dialog);
        row("checkBoxEnableArchiveControls", "QCheckBox", "Возможность просмотра архива", dialog);
        row("pushButtonSave", "QPushButton", "Сохранить", dialog);
        row("pushButtonCancel", "QPushButton", "Отмена", dialog);
    }

    void WidgetsHaveTheirNamesCaptionsAndPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QString, parentName);
        GeneralSettings settings = SampleSettings();
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        auto* widget = dialog.findChild<QWidget*>(name);
        QVERIFY(widget);
        QVERIFY(widget->inherits(className.toLatin1().constData()));
        QCOMPARE(widget->parentWidget()->objectName(), parentName);
        const char* captionProperty = className == QLatin1String("QGroupBox") ? "title" : "text";
        if (className != QLatin1String("QTableView"))
            QCOMPARE(widget->property(captionProperty).toString(), caption);
        // Fixed positions: every widget lies wholly inside the window.
        const QRect inDialog(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
        QVERIFY2(dialog.rect().contains(inDialog), qPrintable(name));
        QVERIFY(!widget->isHidden());
    }

    void WidgetsDoNotOverlap()
    {
        GeneralSettings settings;
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        QList<const QWidget*> widgets;
        for (const char* name : kAllWidgets)
            widgets << Child<QWidget>(dialog, name);
        for (const QWidget* a : widgets)
            for (const QWidget* b : widgets)
                if (a != b && a->parentWidget() == b->parentWidget())
                    QVERIFY2(!a->geometry().intersects(b->geometry()),
                             qPrintable(a->objectName() + " overlaps " + b->objectName()));
    }

    void WindowIsFixedAndTableShowsWholeRowsWithoutEditing()
    {
        GeneralSettings settings = SampleSettings();
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        QCOMPARE(dialog.objectName(), QStringLiteral("DialogAppSettings"));
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Настройки программы"));
        // Not fixed: it opens at 429 x 732, or as large as its texts need
        // in the desktop's font.
        QVERIFY(dialog.width() >= std::max(429, dialog.sizeHint().width()));
        QVERIFY(dialog.height() >= std::max(732, dialog.sizeHint().height()));
        QVERIFY(dialog.maximumWidth() > dialog.width());

        auto* view = Child<QTableView>(dialog, "tableViewORLOServers");
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(view->editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers));
        QVERIFY(view->verticalHeader()->isHidden());
        QCOMPARE(view->horizontalHeader()->count(), 3);
        const QStringList headers = {QString::fromUtf8("Адрес сервера"), QString::fromUtf8("Порт"),
                                     QString::fromUtf8("Пароль")};
        for (int section = 0; section < 3; ++section) {
            QCOMPARE(view->horizontalHeader()->sectionResizeMode(section), QHeaderView::Stretch);
            QCOMPARE(view->model()->headerData(section, Qt::Horizontal).toString(), headers[section]);
        }
    }

    void TypingIsLimited_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("address of 130 characters")
            << QByteArray("lineEditORLOAddress") << QString(130, 'a') << QString(128, 'a');
        QTest::newRow("port above 99999") << QByteArray("lineEditORLOPort") << "123456"
                                          << "12345";
        QTest::newRow("port with letters and sign") << QByteArray("lineEditORLOPort") << "-5a0x1"
                                                    << "501";
        QTest::newRow("password of 9 characters") << QByteArray("lineEditORLOPassword") << "abcdefghi"
                                                  << "abcdefgh";
        QTest::newRow("width above 9999") << QByteArray("lineEditVideoWidth") << "12345"
                                          << "1234";
        QTest::newRow("height with letters") << QByteArray("lineEditVideoHeight") << "x7y7"
                                             << "77";
    }

    void TypingIsLimited()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        GeneralSettings settings;
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        auto* edit = Child<QLineEdit>(dialog, field.constData());
        TypeInto(edit, typed);
        QCOMPARE(edit->text(), kept);
    }

    void PasswordIsMaskedWhileTyped()
    {
        GeneralSettings settings;
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        auto* edit = Child<QLineEdit>(dialog, "lineEditORLOPassword");
        TypeInto(edit, QStringLiteral("s3cret"));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(!edit->displayText().contains(QStringLiteral("s3cret")));
    }

    void ControlsShowTheCallersSettings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("checkedRadio");
        QTest::addColumn<int>("flag");
        QTest::newRow("ring, flags off") << 0 << "radioButtonCSCircle" << 0;
        QTest::newRow("tint, flags 1") << 1 << "radioButtonCSColor" << 1;
        // Any value but 0 checks a box.
        QTest::newRow("none, flags 2") << 2 << "radioButtonCSNone" << 2;
        QTest::newRow("unknown kind") << 7 << "" << 1;
    }

    void ControlsShowTheCallersSettings()
    {
        QFETCH(int, type);
        QFETCH(QString, checkedRadio);
        QFETCH(int, flag);
        GeneralSettings settings = SampleSettings();
        settings.Type = type;
        settings.RemoveOnMapChange = settings.LoadLatestMap = settings.EnableArchiveControls = flag;
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);

        for (const char* radio : {"radioButtonCSCircle", "radioButtonCSColor", "radioButtonCSNone"})
            QCOMPARE(Child<QRadioButton>(dialog, radio)->isChecked(), checkedRadio == QLatin1String(radio));
        for (const char* box :
             {"checkBoxRemoveVideoOnMapChange", "checkBoxLoadLatestMap", "checkBoxEnableArchiveControls"})
            QCOMPARE(Child<QCheckBox>(dialog, box)->isChecked(), flag != 0);
        QCOMPARE(Child<QLineEdit>(dialog, "lineEditVideoWidth")->text(), QStringLiteral("640"));
        QCOMPARE(Child<QLineEdit>(dialog, "lineEditVideoHeight")->text(), QStringLiteral("480"));
        QCOMPARE(ShownServers(dialog), QStringList({"192.168.10.2:5001", "cams.local:6001"}));
    }

    void AddingAServerTwiceKeepsOneRow_data()
    {
        QTest::addColumn<QString>("firstAddress");
        QTest::addColumn<QString>("firstPort");
        QTest::addColumn<QString>("secondAddress");
        QTest::addColumn<QString>("secondPort");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("same address and port") << "10.0.0.5"
                                               << "5001"
                                               << "10.0.0.5"
                                               << "5001" << QStringList{"10.0.0.5:5001"};
        QTest::newRow("same address, another port") << "10.0.0.5"
                                                    << "5001"
                                                    << "10.0.0.5"
                                                    << "5002" << QStringList{"10.0.0.5:5001", "10.0.0.5:5002"};
        QTest::newRow("another address, same port") << "10.0.0.5"
                                                    << "5001"
                                                    << "10.0.0.6"
                                                    << "5001" << QStringList{"10.0.0.5:5001", "10.0.0.6:5001"};
        // Addresses are compared exactly, letter case included.
        QTest::newRow("address in other case") << "nvr.local"
                                               << "7000"
                                               << "NVR.local"
                                               << "7000" << QStringList{"nvr.local:7000", "NVR.local:7000"};
        QTest::newRow("a server already in the settings") << "cams.local"
                                                          << "6001"
                                                          << "cams.local"
                                                          << "6001" << QStringList();
    }

    void AddingAServerTwiceKeepsOneRow()
    {
        QFETCH(QString, firstAddress);
        QFETCH(QString, firstPort);
        QFETCH(QString, secondAddress);
        QFETCH(QString, secondPort);
        QFETCH(QStringList, added);
        GeneralSettings settings = SampleSettings();
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        dialog.show();
        AddServer(dialog, firstAddress, firstPort, QStringLiteral("first"));
        AddServer(dialog, secondAddress, secondPort, QStringLiteral("second"));
        QCOMPARE(ShownServers(dialog), QStringList({"192.168.10.2:5001", "cams.local:6001"}) + added);
    }

    void NewServerShowsAMaskedPassword()
    {
        GeneralSettings settings;
        settings.Servers = {Server("192.168.10.2", 5001, "alpha")};
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        dialog.show();
        AddServer(dialog, QStringLiteral("cams.example"), QStringLiteral("6002"), QStringLiteral("s3cret"));

        auto* model = qobject_cast<OrloTableModel*>(ServerModel(dialog));
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("cams.example"));
        QCOMPARE(model->index(1, 1).data().toInt(), 6002);
        QCOMPARE(model->index(1, 2).data().toString(), QString::fromLatin1(kPasswordMask));
        QCOMPARE(model->index(0, 2).data().toString(), QString::fromLatin1(kPasswordMask));
        // The password reaches the record, and no role of any cell gives it out.
        const std::vector<ServerRecord> records = model->ServerRecords();
        QCOMPARE(Describe(records), QStringList({"192.168.10.2:5001 traffic 500000 status 0",
                                                 "cams.example:6002 traffic 500000 status 0"}));
        QVERIFY(records[1].Username == "s3cret");
        for (int column = 0; column < model->columnCount(); ++column)
            for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::StatusTipRole, Qt::WhatsThisRole,
                             Qt::AccessibleTextRole})
                QVERIFY(!model->index(1, column).data(role).toString().contains(QStringLiteral("s3cret")));
        // The fields keep what was typed, ready for a similar server.
        QCOMPARE(Child<QLineEdit>(dialog, "lineEditORLOAddress")->text(), QStringLiteral("cams.example"));
        QCOMPARE(Child<QLineEdit>(dialog, "lineEditORLOPort")->text(), QStringLiteral("6002"));
        QCOMPARE(Child<QLineEdit>(dialog, "lineEditORLOPassword")->text(), QStringLiteral("s3cret"));
    }

    void IncompleteInputAddsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty address") << ""
                                       << "5001"
                                       << "pw";
        QTest::newRow("empty port") << "10.0.0.5"
                                    << ""
                                    << "pw";
        QTest::newRow("port 0") << "10.0.0.5"
                                << "0"
                                << "pw";
        QTest::newRow("port 00000") << "10.0.0.5"
                                    << "00000"
                                    << "pw";
        // The validator refuses the letters, leaving the field empty.
        QTest::newRow("port not a number") << "10.0.0.5"
                                           << "abc"
                                           << "pw";
        QTest::newRow("empty password") << "10.0.0.5"
                                        << "5001"
                                        << "";
    }

    void IncompleteInputAddsNothing()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, password);
        GeneralSettings settings = SampleSettings();
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        dialog.show();
        const QStringList before = ShownServers(dialog);
        AddServer(dialog, address, port, password);
        QCOMPARE(ShownServers(dialog), before);
        // The same button adds the server once the input is complete.
        AddServer(dialog, QStringLiteral("10.0.0.5"), QStringLiteral("5001"), QStringLiteral("pw"));
        QCOMPARE(ShownServers(dialog), before + QStringList{"10.0.0.5:5001"});
    }

    void DeletingSelectedRowsKeepsTheOthersInOrder_data()
    {
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("rows 1 and 3") << QList<int>{1, 3} << QStringList{"s0:5001", "s2:5001", "s4:5001"};
        QTest::newRow("rows 3 and 1, selected in that order")
            << QList<int>{3, 1} << QStringList{"s0:5001", "s2:5001", "s4:5001"};
        QTest::newRow("first and last") << QList<int>{4, 0} << QStringList{"s1:5001", "s2:5001", "s3:5001"};
        QTest::newRow("nothing selected")
            << QList<int>{} << QStringList{"s0:5001", "s1:5001", "s2:5001", "s3:5001", "s4:5001"};
    }

    void DeletingSelectedRowsKeepsTheOthersInOrder()
    {
        QFETCH(QList<int>, selection);
        QFETCH(QStringList, left);
        GeneralSettings settings;
        for (int i = 0; i < 5; ++i)
            settings.Servers.push_back(Server("s" + std::to_string(i), 5001, "pw"));
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        dialog.show();
        auto* view = Child<QTableView>(dialog, "tableViewORLOServers");
        for (int row : selection) {
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("row = %1").arg(row)));
        }
        Click(Child<QPushButton>(dialog, "pushButtonORLODelServersSelected"));
        QCOMPARE(ShownServers(dialog), left);
        QCOMPARE(settings.Servers.size(), std::size_t(5));
    }

    void ServerListModeLeavesServersAndStartupMapEditable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("disabled");
        QTest::newRow("full") << int(DialogAppSettings::ModeFull) << QStringList();
        QTest::newRow("server list") << int(DialogAppSettings::ModeServerList)
                                     << QStringList{"groupBoxCamStateIndication",
                                                    "radioButtonCSCircle",
                                                    "radioButtonCSColor",
                                                    "radioButtonCSNone",
                                                    "checkBoxRemoveVideoOnMapChange",
                                                    "labelDefaultImageWidthHeight",
                                                    "lineEditVideoWidth",
                                                    "labelDefaultImageWidthHeightCross",
                                                    "lineEditVideoHeight",
                                                    "checkBoxEnableArchiveControls"};
    }

    void ServerListModeLeavesServersAndStartupMapEditable()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, disabled);
        GeneralSettings settings = SampleSettings();
        const GeneralSettings before = settings;
        DialogAppSettings dialog(settings, mode);
        for (const char* name : kAllWidgets)
            QVERIFY2(Child<QWidget>(dialog, name)->isEnabled() != disabled.contains(QLatin1String(name)), name);

        const int result = RunModal(
            dialog,
            [](const QWidget& d) {
                Press(Child<QCheckBox>(d, "checkBoxLoadLatestMap"));
                AddServer(d, QStringLiteral("10.1.1.1"), QStringLiteral("5005"), QStringLiteral("pw"));
            },
            "pushButtonSave");
        QCOMPARE(result, int(QDialog::Accepted));
        GeneralSettings expected = before;
        expected.LoadLatestMap = 1;
        expected.Servers.push_back(Server("10.1.1.1", 5005, "pw"));
        QCOMPARE(Describe(settings), Describe(expected));
        QVERIFY(SamePasswords(settings.Servers, expected.Servers));
    }

    void SaveWritesTheControlsIntoTheCallersSettings_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<int>("savedWidth");
        QTest::addColumn<int>("savedHeight");
        QTest::addColumn<bool>("pressBoxes");
        QTest::newRow("ring, new size, boxes pressed") << "radioButtonCSCircle" << 0 << "1920"
                                                       << "1080" << 1920 << 1080 << true;
        QTest::newRow("tint clicked again, size kept") << "radioButtonCSColor" << 1 << "640"
                                                       << "480" << 640 << 480 << false;
        QTest::newRow("none, empty size saves 0") << "radioButtonCSNone" << 2 << ""
                                                  << "" << 0 << 0 << true;
        QTest::newRow("width only") << "radioButtonCSCircle" << 0 << "0800"
                                    << "" << 800 << 0 << false;
    }

    void SaveWritesTheControlsIntoTheCallersSettings()
    {
        QFETCH(QString, radio);
        QFETCH(int, type);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(int, savedWidth);
        QFETCH(int, savedHeight);
        QFETCH(bool, pressBoxes);
        GeneralSettings settings = SampleSettings();
        const GeneralSettings before = settings;
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        const int result = RunModal(
            dialog,
            [&](const QWidget& d) {
                Press(Child<QRadioButton>(d, radio.toLatin1().constData()));
                TypeInto(Child<QLineEdit>(d, "lineEditVideoWidth"), width);
                TypeInto(Child<QLineEdit>(d, "lineEditVideoHeight"), height);
                if (pressBoxes) {
                    Press(Child<QCheckBox>(d, "checkBoxRemoveVideoOnMapChange"));
                    Press(Child<QCheckBox>(d, "checkBoxLoadLatestMap"));
                    Press(Child<QCheckBox>(d, "checkBoxEnableArchiveControls"));
                }
                AddServer(d, QStringLiteral("10.2.2.2"), QStringLiteral("5001"), QStringLiteral("pw2"));
            },
            "pushButtonSave");
        QCOMPARE(result, int(QDialog::Accepted));

        GeneralSettings expected = before;
        expected.Type = type;
        expected.Width = savedWidth;
        expected.Height = savedHeight;
        if (pressBoxes) {
            expected.RemoveOnMapChange = 0;
            expected.LoadLatestMap = 1;
            expected.EnableArchiveControls = 1;
        }
        expected.Servers.push_back(Server("10.2.2.2", 5001, "pw2"));
        QCOMPARE(Describe(settings), Describe(expected));
        QVERIFY(SamePasswords(settings.Servers, expected.Servers));
    }

    void CancelOrClosingLeavesTheCallersSettings_data()
    {
        QTest::addColumn<bool>("cancelButton");
        QTest::newRow("Cancel") << true;
        QTest::newRow("window closed") << false;
    }

    void CancelOrClosingLeavesTheCallersSettings()
    {
        QFETCH(bool, cancelButton);
        GeneralSettings settings = SampleSettings();
        const GeneralSettings before = settings;
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        gui_test::HandleNextModal([&dialog, cancelButton](QWidget*) {
            AddServer(dialog, QStringLiteral("10.3.3.3"), QStringLiteral("5001"), QStringLiteral("pw"));
            AddServer(dialog, QStringLiteral("10.3.3.4"), QStringLiteral("5001"), QStringLiteral("pw"));
            Press(Child<QRadioButton>(dialog, "radioButtonCSNone"));
            Press(Child<QCheckBox>(dialog, "checkBoxLoadLatestMap"));
            TypeInto(Child<QLineEdit>(dialog, "lineEditVideoWidth"), QStringLiteral("100"));
            if (cancelButton)
                Click(Child<QPushButton>(dialog, "pushButtonCancel"));
            else
                dialog.close();
        });
        const int result = dialog.exec();
        QCOMPARE(result, int(QDialog::Rejected));
        // The servers were added in the dialog, and none reached the caller.
        QCOMPARE(ShownServers(dialog).size(), 4);
        QCOMPARE(Describe(settings), Describe(before));
        QVERIFY(SamePasswords(settings.Servers, before.Servers));
    }

    // The journal's column: the shared database's fields only with that
    // store, a watched plate added and one cleared, all saved together.
    void JournalSettingsAreEditedAndSaved()
    {
        GeneralSettings settings = SampleSettings();
        settings.Journal.WatchList = {{"E777KX", "old"}};
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        auto* host = Child<QLineEdit>(dialog, "lineEditJournalHost");
        QVERIFY(!host->isEnabled());
        const int result = RunModal(
            dialog,
            [&](const QWidget& d) {
                Child<QComboBox>(d, "comboBoxJournalStore")->setCurrentIndex(1);
                QVERIFY(host->isEnabled());
                TypeInto(host, QStringLiteral("db.site"));
                TypeInto(Child<QLineEdit>(d, "lineEditJournalPassword"), QStringLiteral("pw"));
                QCOMPARE(Child<QLineEdit>(d, "lineEditJournalPassword")->echoMode(), QLineEdit::Password);
                Child<QLineEdit>(d, "lineEditJournalStation")
                    ->insert(QString::fromUtf8("Пост 2")); // keyboard events carry no Cyrillic
                Child<QLineEdit>(d, "lineEditWatchedPlate")
                    ->insert(QString::fromUtf8("А123ВС77")); // keyboard events carry no Cyrillic
                Child<QLineEdit>(d, "lineEditWatchedNote")
                    ->insert(QString::fromUtf8("угнан")); // keyboard events carry no Cyrillic
                Click(Child<QPushButton>(d, "pushButtonAddWatchedPlate"));
                Child<QTableWidget>(d, "tableWidgetWatchedPlates")->item(0, 0)->setText(QString());
                Press(Child<QCheckBox>(d, "checkBoxWatchSound"));
            },
            "pushButtonSave");
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(settings.Journal.Store, std::string("postgresql"));
        QCOMPARE(settings.Journal.Host, std::string("db.site"));
        QCOMPARE(settings.Journal.Password, std::string("pw"));
        QCOMPARE(QString::fromStdString(settings.Journal.Station), QString::fromUtf8("Пост 2"));
        QCOMPARE(settings.Journal.WatchList.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(settings.Journal.WatchList[0].Plate), QString::fromUtf8("А123ВС77"));
        QCOMPARE(QString::fromStdString(settings.Journal.WatchList[0].Note), QString::fromUtf8("угнан"));
        QCOMPARE(settings.Journal.WatchSound, 0);
        // The map dialog's server list has no journal column.
        DialogAppSettings serversOnly(settings, DialogAppSettings::ModeServerList);
        QVERIFY(!serversOnly.findChild<QWidget*>(QStringLiteral("journalSettings")));
    }

    // The snapshot folder: shown as stored, chosen with "…" in the folder
    // dialog, saved with the rest; an empty field stands for the default,
    // which it shows greyed.
    void EvidenceFolderIsChosenAndSaved()
    {
        QTemporaryDir chosen;
        QVERIFY(chosen.isValid());
        GeneralSettings settings = SampleSettings();
        settings.Evidence.Folder = "/srv/old-evidence";
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        auto* folder = Child<QLineEdit>(dialog, "lineEditEvidenceFolder");
        QCOMPARE(folder->text(), QString("/srv/old-evidence"));
        QCOMPARE(folder->placeholderText(), DefaultEvidenceFolder());
        QVERIFY(DefaultEvidenceFolder().endsWith("/Loktara"));
        QString dialogTitle;
        const int result = RunModal(
            dialog,
            [&](const QWidget& d) {
                gui_test::HandleNextModal([&](QWidget* modal) {
                    auto* files = qobject_cast<QFileDialog*>(modal);
                    QVERIFY(files);
                    dialogTitle = files->windowTitle();
                    files->setDirectory(chosen.path());
                    files->selectFile(chosen.path());
                    static_cast<QDialog*>(files)->accept(); // QFileDialog::accept, as its button calls it
                });
                Click(Child<QPushButton>(d, "pushButtonEvidenceFolder"));
            },
            "pushButtonSave");
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialogTitle, QString::fromUtf8("Папка снимков и фрагментов"));
        QCOMPARE(QString::fromStdString(settings.Evidence.Folder), chosen.path());

        DialogAppSettings again(settings, DialogAppSettings::ModeFull);
        QCOMPARE(RunModal(
                     again, [](const QWidget& d) { Child<QLineEdit>(d, "lineEditEvidenceFolder")->clear(); },
                     "pushButtonSave"),
                 int(QDialog::Accepted));
        QCOMPARE(settings.Evidence.Folder, std::string());
    }

    // The installation's public key is shown read-only, whole and
    // selectable, to be copied, with its fingerprint (the one orlo-probe
    // --verify prints) beside it; without a key the field says why.
    void SigningKeyIsShownToBeCopied_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("fingerprint");
        // RFC 8032's first test key, whose SHA-256 begins 21fe31dfa154a261 626bf854046fd227.
        QTest::newRow("key") << QString("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a") << QString()
                             << QString("21fe:31df:a154:a261:626b:f854:046f:d227");
        QTest::newRow("no key") << QString()
                                << QString("Не удалось открыть ключ подписи /srv/evidence-key.json: файл повреждён")
                                << QString();
    }
    void SigningKeyIsShownToBeCopied()
    {
        QFETCH(QString, hex);
        QFETCH(QString, problem);
        QFETCH(QString, fingerprint);
        GeneralSettings settings = SampleSettings();
        DialogAppSettings dialog(settings, DialogAppSettings::ModeFull);
        dialog.SetSigningKey(hex, problem);
        auto* key = Child<QLineEdit>(dialog, "lineEditSigningKey");
        QVERIFY(key->isReadOnly());
        QCOMPARE(key->text(), hex.isEmpty() ? problem : hex);
        key->selectAll();
        QCOMPARE(key->selectedText(), key->text());
        auto* label = Child<QLabel>(dialog, "labelSigningKey");
        QCOMPARE(label->text(), QString("Открытый ключ подписи"));
        QCOMPARE(label->buddy(), key);
        // Typing changes nothing.
        QTest::keyClicks(key, "x");
        QCOMPARE(key->text(), hex.isEmpty() ? problem : hex);

        auto* shown = Child<QLineEdit>(dialog, "lineEditSigningKeyFingerprint");
        QCOMPARE(shown->text(), fingerprint);
        QVERIFY(shown->isReadOnly());
        auto* fingerprintLabel = Child<QLabel>(dialog, "labelSigningKeyFingerprint");
        QCOMPARE(fingerprintLabel->text(), QString("Отпечаток ключа"));
        QCOMPARE(fingerprintLabel->buddy(), shown);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Without a key, no fingerprint, and the reason has the row.
        QCOMPARE(shown->isVisible(), !hex.isEmpty());
        QCOMPARE(fingerprintLabel->isVisible(), !hex.isEmpty());
        if (hex.isEmpty())
            return;
        // Beside the key, and read whole, to be compared by eye.
        QCOMPARE(shown->parentWidget(), key->parentWidget());
        QCOMPARE(shown->geometry().center().y(), key->geometry().center().y());
        QVERIFY(shown->geometry().left() > key->geometry().right());
        QVERIFY(shown->contentsRect().width() > shown->fontMetrics().horizontalAdvance(fingerprint));
    }
};

QTEST_MAIN(DialogAppSettingsTest)
#include "DialogAppSettingsTest.moc"
