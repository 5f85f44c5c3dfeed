#include "DialogAppSettings.h"

#include "clientlib/wire/OrloLimits.h"
#include "config/LocalText.h"
#include "map/OrloTableModel.h"

#include <QCheckBox>
#include <QDebug>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>

namespace {

constexpr int kDialogWidth = 429;
constexpr int kDialogHeight = 732;

constexpr int kAddressMaxLength = 128;
constexpr int kPortMaxLength = 8;
constexpr int kPortMax = 99999;
constexpr int kPasswordMaxLength = 8;
constexpr int kSizeMaxLength = 4;
constexpr int kSizeMax = 9999;

template <typename Widget> Widget* Make(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(geometry);
    return widget;
}

// A label or button with its caption.
template <typename Widget> Widget* Captioned(QWidget* parent, const char* name, const QRect& geometry, const char* text)
{
    auto* widget = Make<Widget>(parent, name, geometry);
    widget->setText(QString::fromUtf8(text));
    return widget;
}

QGroupBox* Group(QWidget* parent, const char* name, const QRect& geometry, const char* title)
{
    auto* group = Make<QGroupBox>(parent, name, geometry);
    group->setTitle(QString::fromUtf8(title));
    return group;
}

QLineEdit* NumberEdit(QWidget* parent, const char* name, const QRect& geometry, int maxLength, int maxValue)
{
    auto* edit = Make<QLineEdit>(parent, name, geometry);
    edit->setMaxLength(maxLength);
    edit->setValidator(new QIntValidator(0, maxValue, edit));
    return edit;
}

// A line edit's text as a decimal number; 0 when empty or not a number.
int DecimalOf(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok, 10);
    return ok ? value : 0;
}

int FlagOf(bool on)
{
    return on ? 1 : 0;
}

} // namespace

DialogAppSettings::DialogAppSettings(GeneralSettings& settings, int mode, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_working(settings), m_mode(mode),
      m_model(new OrloTableModel(m_working.Servers, this))
{
    SetupForm();
    ApplyMode();
    FillControls();
    // Connected only now, so filling the controls does not count as an edit.
    Connect();
}

void DialogAppSettings::SetupForm()
{
    setObjectName(QString::fromUtf8("DialogAppSettings"));
    setWindowTitle(QString::fromUtf8("Настройки программы"));
    setFixedSize(kDialogWidth, kDialogHeight);
    SetupStateIndication();
    SetupServers();
    SetupWindowOptions();
}

void DialogAppSettings::SetupStateIndication()
{
    m_groupStateIndication =
        Group(this, "groupBoxCamStateIndication", QRect(12, 10, 405, 104), "Индикация состояния камеры");
    m_radioCircle = Captioned<QRadioButton>(m_groupStateIndication, "radioButtonCSCircle", QRect(12, 28, 381, 22),
                                            "Цвет окружности, описывающей иконку");
    m_radioColor =
        Captioned<QRadioButton>(m_groupStateIndication, "radioButtonCSColor", QRect(12, 52, 381, 22), "Цвет иконки");
    m_radioNone = Captioned<QRadioButton>(m_groupStateIndication, "radioButtonCSNone", QRect(12, 76, 381, 22),
                                          "Не отображать состояние");
}

void DialogAppSettings::SetupServers()
{
    m_groupServers = Group(this, "groupBoxOrloSettings", QRect(12, 124, 405, 372), "Серверы OrloCenter");

    m_tableServers = Make<QTableView>(m_groupServers, "tableViewORLOServers", QRect(12, 28, 381, 190));
    m_tableServers->setModel(m_model);
    m_tableServers->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableServers->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableServers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableServers->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableServers->verticalHeader()->hide();

    auto* labelAddress = Captioned<QLabel>(m_groupServers, "label", QRect(12, 230, 72, 24), "Адрес");
    m_editAddress = Make<QLineEdit>(m_groupServers, "lineEditORLOAddress", QRect(88, 230, 305, 24));
    m_editAddress->setMaxLength(kAddressMaxLength);
    labelAddress->setBuddy(m_editAddress);

    auto* labelPort = Captioned<QLabel>(m_groupServers, "label_2", QRect(12, 262, 72, 24), "Порт");
    m_editPort = NumberEdit(m_groupServers, "lineEditORLOPort", QRect(88, 262, 90, 24), kPortMaxLength, kPortMax);
    m_editPort->setText(QString::number(orlo_limits::kDefaultPort));
    labelPort->setBuddy(m_editPort);

    auto* labelPassword = Captioned<QLabel>(m_groupServers, "label_3", QRect(12, 294, 72, 24), "Пароль");
    m_editPassword = Make<QLineEdit>(m_groupServers, "lineEditORLOPassword", QRect(88, 294, 150, 24));
    m_editPassword->setMaxLength(kPasswordMaxLength);
    m_editPassword->setEchoMode(QLineEdit::Password);
    labelPassword->setBuddy(m_editPassword);

    m_buttonAddServer =
        Captioned<QPushButton>(m_groupServers, "pushButtonORLOAddServer", QRect(12, 330, 185, 30), "Добавить");
    m_buttonDelServers = Captioned<QPushButton>(m_groupServers, "pushButtonORLODelServersSelected",
                                                QRect(208, 330, 185, 30), "Удалить выбранные");
}

void DialogAppSettings::SetupWindowOptions()
{
    m_checkRemoveVideo = Captioned<QCheckBox>(this, "checkBoxRemoveVideoOnMapChange", QRect(12, 510, 405, 22),
                                              "Закрывать окна камер при переключении карты");
    m_labelSize = Captioned<QLabel>(this, "labelDefaultImageWidthHeight", QRect(12, 544, 405, 20),
                                    "Размер окна видео по умолчанию (в пикселях)");
    m_editWidth = NumberEdit(this, "lineEditVideoWidth", QRect(12, 570, 70, 24), kSizeMaxLength, kSizeMax);
    m_labelCross = Captioned<QLabel>(this, "labelDefaultImageWidthHeightCross", QRect(88, 570, 14, 24), "x");
    m_labelCross->setAlignment(Qt::AlignCenter);
    m_editHeight = NumberEdit(this, "lineEditVideoHeight", QRect(108, 570, 70, 24), kSizeMaxLength, kSizeMax);
    m_checkLoadLatestMap = Captioned<QCheckBox>(this, "checkBoxLoadLatestMap", QRect(12, 610, 405, 22),
                                                "Загружать предыдущую карту при запуске программы");
    m_checkArchive = Captioned<QCheckBox>(this, "checkBoxEnableArchiveControls", QRect(12, 640, 405, 22),
                                          "Возможность просмотра архива");
    m_buttonSave = Captioned<QPushButton>(this, "pushButtonSave", QRect(206, 688, 100, 30), "Сохранить");
    m_buttonCancel = Captioned<QPushButton>(this, "pushButtonCancel", QRect(317, 688, 100, 30), "Отмена");
}

void DialogAppSettings::ApplyMode()
{
    if (m_mode != ModeServerList)
        return;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_groupStateIndication, m_checkRemoveVideo, m_labelSize,
                                                           m_editWidth, m_labelCross, m_editHeight, m_checkArchive})
        widget->setEnabled(false);
}

void DialogAppSettings::FillControls()
{
    switch (m_working.Type) {
    case IndicationRing: m_radioCircle->setChecked(true); break;
    case IndicationTint: m_radioColor->setChecked(true); break;
    case IndicationNone: m_radioNone->setChecked(true); break;
    default: break; // an unknown kind checks none of them
    }
    m_checkRemoveVideo->setChecked(m_working.RemoveOnMapChange != 0);
    m_checkLoadLatestMap->setChecked(m_working.LoadLatestMap != 0);
    m_checkArchive->setChecked(m_working.EnableArchiveControls != 0);
    m_editWidth->setText(QString::number(m_working.Width));
    m_editHeight->setText(QString::number(m_working.Height));
}

void DialogAppSettings::Connect()
{
    connect(m_radioCircle, &QRadioButton::clicked, this, &DialogAppSettings::RadioButtonCSCircleClicked);
    connect(m_radioColor, &QRadioButton::clicked, this, &DialogAppSettings::RadioButtonCSColorClicked);
    connect(m_radioNone, &QRadioButton::clicked, this, &DialogAppSettings::RadioButtonCSNoneClicked);
    connect(m_checkRemoveVideo, &QCheckBox::toggled, this, &DialogAppSettings::CheckboxRemoveVideoToggled);
    connect(m_checkLoadLatestMap, &QCheckBox::toggled, this, &DialogAppSettings::CheckboxLoadLatestMapToggled);
    connect(m_checkArchive, &QCheckBox::toggled, this, &DialogAppSettings::CheckboxEnableArchiveControls);
    connect(m_buttonAddServer, &QPushButton::clicked, this, &DialogAppSettings::AddServerClicked);
    connect(m_buttonDelServers, &QPushButton::clicked, this, &DialogAppSettings::DelServerClicked);
    connect(m_buttonSave, &QPushButton::clicked, this, &DialogAppSettings::SaveDataClicked);
    connect(m_buttonCancel, &QPushButton::clicked, this, &DialogAppSettings::CancelClicked);
}

void DialogAppSettings::RadioButtonCSCircleClicked()
{
    m_working.Type = IndicationRing;
}

void DialogAppSettings::RadioButtonCSColorClicked()
{
    m_working.Type = IndicationTint;
}

void DialogAppSettings::RadioButtonCSNoneClicked()
{
    m_working.Type = IndicationNone;
}

void DialogAppSettings::CheckboxRemoveVideoToggled(bool on)
{
    m_working.RemoveOnMapChange = FlagOf(on);
}

void DialogAppSettings::CheckboxLoadLatestMapToggled(bool on)
{
    m_working.LoadLatestMap = FlagOf(on);
}

void DialogAppSettings::CheckboxEnableArchiveControls(bool on)
{
    m_working.EnableArchiveControls = FlagOf(on);
}

void DialogAppSettings::AddServerClicked()
{
    const QString address = m_editAddress->text();
    const QString password = m_editPassword->text();
    const int port = DecimalOf(m_editPort);
    // Incomplete input is ignored without a message.
    if (address.isEmpty() || port == 0 || password.isEmpty())
        return;

    ServerRecord server;
    server.Address = ToLocal8Bit(address);
    server.Username = ToLocal8Bit(password);
    server.Port = port;
    server.Traffic = orlo_limits::kLinkBandwidth;
    server.Status = 0;

    // A server is known by its address (compared exactly) and port; a
    // duplicate is ignored.
    const std::vector<ServerRecord> known = m_model->ServerRecords();
    const bool duplicate = std::any_of(known.begin(), known.end(), [&server](const ServerRecord& other) {
        return other.Address == server.Address && other.Port == server.Port;
    });
    if (duplicate)
        return;
    m_model->AppendServer(server);
}

void DialogAppSettings::DelServerClicked()
{
    QModelIndexList selected = m_tableServers->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // From the highest row down, so the rows still to go keep their numbers.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        const int row = it->row();
        qDebug().nospace() << "row = " << row;
        m_model->removeRows(row, 1);
    }
}

void DialogAppSettings::SaveDataClicked()
{
    m_working.Width = DecimalOf(m_editWidth);
    m_working.Height = DecimalOf(m_editHeight);
    m_working.Servers = m_model->ServerRecords();
    m_settings = m_working;
    done(QDialog::Accepted);
}

void DialogAppSettings::CancelClicked()
{
    done(QDialog::Rejected);
}
