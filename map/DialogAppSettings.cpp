/*
 * Gathers the user's edits in m_working and copies them to m_settings only on Save. The
 * constructor builds the form, disables what the mode excludes, fills the controls and connects
 * the signals last. Radio buttons and check boxes write to m_working at once, while the window
 * size, the server table and the two optional groups are read when Save is pressed. Leaving the
 * dialog any other way drops the edits.
 */
#include "DialogAppSettings.h"

#include "config/LocalText.h"
#include "map/EvidenceSettingsGroup.h"
#include "map/JournalSettingsGroup.h"
#include "map/NamedWidget.h"
#include "map/OrloTableModel.h"
#include "wire/OrloLimits.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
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

// The size the dialog opens at when its texts fit in it: the program's
// settings, and the journal's column beside them when the whole program is
// set up.
const QSize kDialogSize(429, 732);
// Used as a stretch factor too: the two columns share the width 429 to 351, and with both present
// the usual opening width is 780.
constexpr int kJournalColumnWidth = 351;

constexpr int kAddressMaxLength = 128;
constexpr int kPortMaxLength = 8;
constexpr int kPortMax = 99999;
constexpr int kPasswordMaxLength = 8;
constexpr int kSizeMaxLength = 4;
constexpr int kSizeMax = 9999;

// A label or button with its caption.
template <typename Widget> Widget* Captioned(QWidget* parent, const char* name, const QString& text)
{
    auto* widget = Make<Widget>(parent, name);
    widget->setText(text);
    return widget;
}

QGroupBox* Group(QWidget* parent, const char* name, const QString& title)
{
    auto* group = Make<QGroupBox>(parent, name);
    group->setTitle(title);
    return group;
}

QLineEdit* NumberEdit(QWidget* parent, const char* name, int maxLength, int maxValue)
{
    auto* edit = Make<QLineEdit>(parent, name);
    edit->setMaxLength(maxLength);
    // The edit owns its validator. An empty field still passes as unfinished input, so the text
    // has to be read through DecimalOf, which copes with it.
    edit->setValidator(new QIntValidator(0, maxValue, edit));
    return edit;
}

// An edit as wide as `digits` digits and its frame: it does not take the
// row's width.
void FitToDigits(QLineEdit* edit, int digits)
{
    const int text = edit->fontMetrics().horizontalAdvance(QString(digits, QChar('0')));
    // Twice the minimum height is added as room for the frame. With digits 8 pixels wide and a
    // minimum height of 22, 8 digits give 64 + 44 = 108. This is only an upper limit, and it is
    // not set below the minimum width hint.
    edit->setMaximumWidth(std::max(edit->minimumSizeHint().width(), text + 2 * edit->minimumSizeHint().height()));
}

// A line edit's text as a decimal number; 0 when empty or not a number.
int DecimalOf(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().toInt(&ok, 10);
    // A typed 0 and an unreadable text look the same to the caller; AddServerClicked refuses both
    // as a port.
    return ok ? value : 0;
}

// The settings hold their switches as 0 or 1; when read back in FillControls, any nonzero value
// counts as on.
int FlagOf(bool on)
{
    return on ? 1 : 0;
}

} // namespace

DialogAppSettings::DialogAppSettings(GeneralSettings& settings, int mode, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_working(settings), m_mode(mode),
      m_model(new OrloTableModel(m_working.Servers, this))
{
    // Has to come first: the steps after it use the widgets it creates.
    SetupForm();
    ApplyMode();
    FillControls();
    // Connected only now, so filling the controls does not count as an edit.
    Connect();
}

void DialogAppSettings::SetSigningKey(const QString& hex, const QString& problem)
{
    // In the server list mode there is no evidence group, and the call does nothing.
    if (m_evidence)
        m_evidence->SetSigningKey(hex, problem);
}

// The widgets are laid out, so that each text gets the room it needs in the
// desktop's font; the dialog opens at its usual size when they fit in it.
void DialogAppSettings::SetupForm()
{
    setObjectName(QString::fromUtf8("DialogAppSettings"));
    setWindowTitle(tr("Настройки программы"));
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout();
    auto* layout = new QVBoxLayout();
    SetupStateIndication(layout);
    SetupServers(layout);
    SetupWindowOptions(layout);
    columns->addLayout(layout, kDialogSize.width());
    QSize usualSize = kDialogSize;
    // The journal's column only where the whole program is set up.
    if (m_mode != ModeServerList) {
        // Both groups are created only in this branch, which is why the other methods test the
        // pointers before using them.
        m_journal = new JournalSettingsGroup(this);
        m_evidence = new EvidenceSettingsGroup(this);
        auto* column = new QVBoxLayout();
        column->addWidget(m_journal, 1);
        column->addWidget(m_evidence);
        columns->addLayout(column, kJournalColumnWidth);
        usualSize.rwidth() += kJournalColumnWidth;
    }
    outer->addLayout(columns, 1);
    SetupButtons(outer);
    // The larger value wins in each direction: with one column, a hint of 500 x 700 against the
    // usual 429 x 732 opens the dialog at 500 x 732.
    resize(usualSize.expandedTo(sizeHint()));
    // Laid out now, not only when shown: the group boxes' insides after the
    // boxes themselves.
    outer->activate();
    m_groupStateIndication->layout()->activate();
    m_groupServers->layout()->activate();
}

void DialogAppSettings::SetupStateIndication(QVBoxLayout* layout)
{
    m_groupStateIndication = Group(this, "groupBoxCamStateIndication", tr("Индикация состояния камеры"));
    auto* radios = new QVBoxLayout(m_groupStateIndication);
    // Radio buttons with the same parent exclude each other, so the three must stay children of
    // this group box for the choice to remain single.
    m_radioCircle = Captioned<QRadioButton>(m_groupStateIndication, "radioButtonCSCircle",
                                            tr("Цвет окружности, описывающей иконку"));
    m_radioColor = Captioned<QRadioButton>(m_groupStateIndication, "radioButtonCSColor", tr("Цвет иконки"));
    m_radioNone = Captioned<QRadioButton>(m_groupStateIndication, "radioButtonCSNone", tr("Не отображать состояние"));
    radios->addWidget(m_radioCircle);
    radios->addWidget(m_radioColor);
    radios->addWidget(m_radioNone);
    layout->addWidget(m_groupStateIndication);
}

void DialogAppSettings::SetupServers(QVBoxLayout* layout)
{
    m_groupServers = Group(this, "groupBoxOrloSettings", tr("Серверы OrloCenter"));
    auto* servers = new QVBoxLayout(m_groupServers);

    m_tableServers = Make<QTableView>(m_groupServers, "tableViewORLOServers");
    m_tableServers->setModel(m_model);
    // DelServerClicked asks for the selected rows, and a row counts there only when all its
    // columns are selected. Selecting by rows makes a click on one cell enough.
    m_tableServers->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableServers->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table is not edited in place: servers are added from the fields below it and removed
    // with the button.
    m_tableServers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableServers->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableServers->verticalHeader()->hide();
    // The table is the only part of the group with a stretch factor, so spare height goes to it
    // and not to the fields or buttons.
    servers->addWidget(m_tableServers, 1);

    auto* fields = new QGridLayout();
    auto* labelAddress = Captioned<QLabel>(m_groupServers, "label", tr("Адрес"));
    m_editAddress = Make<QLineEdit>(m_groupServers, "lineEditORLOAddress");
    m_editAddress->setMaxLength(kAddressMaxLength);
    labelAddress->setBuddy(m_editAddress);

    auto* labelPort = Captioned<QLabel>(m_groupServers, "label_2", tr("Порт"));
    m_editPort = NumberEdit(m_groupServers, "lineEditORLOPort", kPortMaxLength, kPortMax);
    // Offered as a starting value, so a server on the default port needs only an address and a
    // password.
    m_editPort->setText(QString::number(orlo_limits::kDefaultPort));
    FitToDigits(m_editPort, kPortMaxLength);
    labelPort->setBuddy(m_editPort);

    auto* labelPassword = Captioned<QLabel>(m_groupServers, "label_3", tr("Пароль"));
    m_editPassword = Make<QLineEdit>(m_groupServers, "lineEditORLOPassword");
    m_editPassword->setMaxLength(kPasswordMaxLength);
    m_editPassword->setEchoMode(QLineEdit::Password);
    FitToDigits(m_editPassword, 2 * kPasswordMaxLength);
    labelPassword->setBuddy(m_editPassword);

    fields->addWidget(labelAddress, 0, 0);
    fields->addWidget(m_editAddress, 0, 1, 1, 2);
    fields->addWidget(labelPort, 1, 0);
    fields->addWidget(m_editPort, 1, 1);
    fields->addWidget(labelPassword, 2, 0);
    fields->addWidget(m_editPassword, 2, 1);
    // The third column takes the spare width. The address spans into it and grows with the dialog,
    // while the port and the password stay in the second column at their limited width.
    fields->setColumnStretch(2, 1);
    servers->addLayout(fields);

    auto* buttons = new QHBoxLayout();
    m_buttonAddServer = Captioned<QPushButton>(m_groupServers, "pushButtonORLOAddServer", tr("Добавить"));
    m_buttonDelServers =
        Captioned<QPushButton>(m_groupServers, "pushButtonORLODelServersSelected", tr("Удалить выбранные"));
    buttons->addWidget(m_buttonAddServer);
    buttons->addWidget(m_buttonDelServers);
    servers->addLayout(buttons);
    layout->addWidget(m_groupServers, 1);
}

void DialogAppSettings::SetupWindowOptions(QVBoxLayout* layout)
{
    m_checkRemoveVideo =
        Captioned<QCheckBox>(this, "checkBoxRemoveVideoOnMapChange", tr("Закрывать окна камер при переключении карты"));
    m_labelSize =
        Captioned<QLabel>(this, "labelDefaultImageWidthHeight", tr("Размер окна видео по умолчанию (в пикселях)"));
    m_editWidth = NumberEdit(this, "lineEditVideoWidth", kSizeMaxLength, kSizeMax);
    m_labelCross = Captioned<QLabel>(this, "labelDefaultImageWidthHeightCross", "x");
    m_labelCross->setAlignment(Qt::AlignCenter);
    m_editHeight = NumberEdit(this, "lineEditVideoHeight", kSizeMaxLength, kSizeMax);
    // Room for six digits, though only four can be typed.
    FitToDigits(m_editWidth, kSizeMaxLength + 2);
    FitToDigits(m_editHeight, kSizeMaxLength + 2);
    m_checkLoadLatestMap =
        Captioned<QCheckBox>(this, "checkBoxLoadLatestMap", tr("Загружать предыдущую карту при запуске программы"));
    m_checkArchive = Captioned<QCheckBox>(this, "checkBoxEnableArchiveControls", tr("Возможность просмотра архива"));

    layout->addWidget(m_checkRemoveVideo);
    layout->addWidget(m_labelSize);
    auto* size = new QHBoxLayout();
    size->addWidget(m_editWidth);
    size->addWidget(m_labelCross);
    size->addWidget(m_editHeight);
    // Takes the rest of the row, so the two edits and the cross stay together at its left.
    size->addStretch(1);
    layout->addLayout(size);
    layout->addWidget(m_checkLoadLatestMap);
    layout->addWidget(m_checkArchive);
}

void DialogAppSettings::SetupButtons(QVBoxLayout* layout)
{
    m_buttonSave = Captioned<QPushButton>(this, "pushButtonSave", tr("Сохранить"));
    m_buttonCancel = Captioned<QPushButton>(this, "pushButtonCancel", tr("Отмена"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_buttonSave);
    buttons->addWidget(m_buttonCancel);
    layout->addLayout(buttons);
}

void DialogAppSettings::ApplyMode()
{
    if (m_mode != ModeServerList)
        return;
    // The server group and the box for loading the latest map stay usable in this mode. Disabled
    // controls still take part: FillControls fills them, and SaveDataClicked reads the width and
    // height back from them.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_groupStateIndication, m_checkRemoveVideo, m_labelSize,
                                                           m_editWidth, m_labelCross, m_editHeight, m_checkArchive})
        widget->setEnabled(false);
}

void DialogAppSettings::FillControls()
{
    // An unknown kind outlives a Save unless the user picks another, because Type is written only
    // when a radio button is clicked.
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
    // The groups show their part of m_working from here on and are asked for it again only in
    // SaveDataClicked.
    if (m_journal)
        m_journal->SetSettings(m_working.Journal);
    if (m_evidence)
        m_evidence->SetSettings(m_working.Evidence);
}

void DialogAppSettings::Connect()
{
    // Unlike toggled, clicked is not emitted by setChecked, nor by the button that loses its mark
    // when another is chosen, so one choice writes Type once.
    connect(m_radioCircle, &QRadioButton::clicked, this, &DialogAppSettings::RadioButtonCSCircleClicked);
    connect(m_radioColor, &QRadioButton::clicked, this, &DialogAppSettings::RadioButtonCSColorClicked);
    connect(m_radioNone, &QRadioButton::clicked, this, &DialogAppSettings::RadioButtonCSNoneClicked);
    // toggled carries the new state to the slot, but it also follows setChecked; connected before
    // FillControls, it would run the slots while the boxes are being filled.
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
    // The form has no fields for these two: a new record starts with the common bandwidth limit
    // and status 0.
    server.Traffic = orlo_limits::kLinkBandwidth;
    server.Status = 0;

    // A server is known by its address (compared exactly) and port; a
    // duplicate is ignored.
    const std::vector<ServerRecord> known = m_model->ServerRecords();
    // One address on ports 8000 and 8001 makes two servers. The same address and port with another
    // password is still a duplicate, so to change the password the row has to be deleted and added
    // again.
    const bool duplicate = std::any_of(known.begin(), known.end(), [&server](const ServerRecord& other) {
        return other.Address == server.Address && other.Port == server.Port;
    });
    if (duplicate)
        return;
    // Only the model learns of the new server here; m_working.Servers is set from it in
    // SaveDataClicked.
    m_model->AppendServer(server);
}

void DialogAppSettings::DelServerClicked()
{
    QModelIndexList selected = m_tableServers->selectionModel()->selectedRows();
    // The selection model promises no order for the rows, and the loop below relies on one.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // From the highest row down, so the rows still to go keep their numbers.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        // With rows 1 and 3 selected, 3 goes first and 1 still names the same server; the other
        // way round, the old row 3 would have become row 2. The index keeps its row as a plain
        // number, so it can be read after other rows are gone.
        const int row = it->row();
        qDebug().nospace() << "row = " << row;
        m_model->removeRows(row, 1);
    }
}

void DialogAppSettings::SaveDataClicked()
{
    // Typing in the size fields is not followed by any slot, so their values enter m_working only
    // here.
    m_working.Width = DecimalOf(m_editWidth);
    m_working.Height = DecimalOf(m_editHeight);
    m_working.Servers = m_model->ServerRecords();
    if (m_journal)
        m_working.Journal = m_journal->Settings();
    if (m_evidence)
        m_working.Evidence = m_evidence->Settings();
    // The one place that changes the caller's settings, reached after all parts are gathered, so
    // they are replaced as a whole.
    m_settings = m_working;
    // The result code tells the caller whether the settings were taken over.
    done(QDialog::Accepted);
}

void DialogAppSettings::CancelClicked()
{
    // m_settings is left as it was. Escape ends a QDialog with the same result.
    done(QDialog::Rejected);
}
