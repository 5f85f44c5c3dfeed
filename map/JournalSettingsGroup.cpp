/*
 * Builds the controls for the event journal and the plate watch list and converts between them and
 * a JournalSettings record. SetSettings writes a record into the controls, the user edits them,
 * and Settings builds a new record from what they hold; the widgets are the only place where the
 * edited values live. StoreChosen runs in the constructor, at the end of SetSettings and on each
 * change of the store, so that the server fields are enabled only for PostgreSQL.
 */
#include "JournalSettingsGroup.h"

#include "config/LocalText.h"
#include "map/NamedWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The positions of the entries in the store list; they must follow the order of the addItem calls
// in SetupStore.
constexpr int kStoreSqlite = 0;
constexpr int kStorePostgresql = 1;
constexpr int kPlateMaxLength = 16;
constexpr int kNoteMaxLength = 64;
constexpr int kRetentionMaxDays = 36500;
constexpr int kPortMax = 65535;

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Setting the flags outright leaves out dragging and dropping, which a new QTableWidgetItem
    // allows by default.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    return item;
}

} // namespace

JournalSettingsGroup::JournalSettingsGroup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("journalSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The setup methods create the widgets that the layout and the connections below use, so they
    // come first.
    SetupStore();
    SetupWatchList();
    layout->addWidget(m_groupJournal);
    layout->addWidget(m_groupWatch, 1);
    connect(m_comboStore, qOverload<int>(&QComboBox::currentIndexChanged), this, &JournalSettingsGroup::StoreChosen);
    connect(m_buttonAddPlate, &QPushButton::clicked, this, &JournalSettingsGroup::AddPlateClicked);
    connect(m_editPlate, &QLineEdit::returnPressed, this, &JournalSettingsGroup::AddPlateClicked);
    connect(m_buttonDeletePlates, &QPushButton::clicked, this, &JournalSettingsGroup::DeletePlatesClicked);
    // The list got its first entry before the signal was connected, so the initial state of the
    // server fields is set by hand.
    StoreChosen();
}

void JournalSettingsGroup::SetupStore()
{
    m_groupJournal = Make<QGroupBox>(this, "groupBoxJournal");
    m_groupJournal->setTitle(tr("Журнал событий"));
    auto* form = new QFormLayout(m_groupJournal);

    m_comboStore = Make<QComboBox>(m_groupJournal, "comboBoxJournalStore");
    m_comboStore->addItem(tr("На этом компьютере (SQLite)"));
    m_comboStore->addItem(tr("Общая база PostgreSQL"));
    form->addRow(tr("Где хранить"), m_comboStore);

    m_editHost = Make<QLineEdit>(m_groupJournal, "lineEditJournalHost");
    form->addRow(tr("Сервер"), m_editHost);
    m_spinPort = Make<QSpinBox>(m_groupJournal, "spinBoxJournalPort");
    // A spin box clamps what it is given: a stored port of 0 would show as 1 and be returned by
    // Settings() as 1. The retention below behaves the same way.
    m_spinPort->setRange(1, kPortMax);
    form->addRow(tr("Порт"), m_spinPort);
    m_editDatabase = Make<QLineEdit>(m_groupJournal, "lineEditJournalDatabase");
    form->addRow(tr("База данных"), m_editDatabase);
    m_editUser = Make<QLineEdit>(m_groupJournal, "lineEditJournalUser");
    form->addRow(tr("Пользователь"), m_editUser);
    m_editPassword = Make<QLineEdit>(m_groupJournal, "lineEditJournalPassword");
    m_editPassword->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Пароль"), m_editPassword);

    m_editStation = Make<QLineEdit>(m_groupJournal, "lineEditJournalStation");
    form->addRow(tr("Имя поста"), m_editStation);
    m_spinRetention = Make<QSpinBox>(m_groupJournal, "spinBoxJournalRetention");
    m_spinRetention->setRange(1, kRetentionMaxDays);
    m_spinRetention->setSuffix(tr(" дн."));
    form->addRow(tr("Хранить события"), m_spinRetention);
}

void JournalSettingsGroup::SetupWatchList()
{
    m_groupWatch = Make<QGroupBox>(this, "groupBoxPlateWatchList");
    m_groupWatch->setTitle(tr("Список номеров"));
    auto* layout = new QVBoxLayout(m_groupWatch);

    m_tablePlates = Make<QTableWidget>(m_groupWatch, "tableWidgetWatchedPlates");
    m_tablePlates->setColumnCount(2);
    m_tablePlates->setHorizontalHeaderLabels({tr("Номер"), tr("Примечание")});
    // A click in either column selects the whole row; DeletePlatesClicked relies on this, as
    // selectedRows() reports only rows selected in full.
    m_tablePlates->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tablePlates->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tablePlates->horizontalHeader()->setStretchLastSection(true);
    m_tablePlates->verticalHeader()->hide();
    layout->addWidget(m_tablePlates, 1);

    auto* fields = new QHBoxLayout();
    m_editPlate = Make<QLineEdit>(m_groupWatch, "lineEditWatchedPlate");
    m_editPlate->setMaxLength(kPlateMaxLength);
    m_editPlate->setPlaceholderText(tr("Номер"));
    m_editNote = Make<QLineEdit>(m_groupWatch, "lineEditWatchedNote");
    m_editNote->setMaxLength(kNoteMaxLength);
    m_editNote->setPlaceholderText(tr("Примечание"));
    fields->addWidget(m_editPlate);
    fields->addWidget(m_editNote, 1);
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout();
    m_buttonAddPlate = Make<QPushButton>(m_groupWatch, "pushButtonAddWatchedPlate");
    m_buttonAddPlate->setText(tr("Добавить"));
    m_buttonDeletePlates = Make<QPushButton>(m_groupWatch, "pushButtonDeleteWatchedPlates");
    m_buttonDeletePlates->setText(tr("Удалить выбранные"));
    buttons->addWidget(m_buttonAddPlate);
    buttons->addWidget(m_buttonDeletePlates);
    layout->addLayout(buttons);

    m_checkSound = Make<QCheckBox>(m_groupWatch, "checkBoxWatchSound");
    m_checkSound->setText(tr("Звуковой сигнал при номере из списка"));
    layout->addWidget(m_checkSound);
}

void JournalSettingsGroup::SetSettings(const JournalSettings& s)
{
    // Any value other than postgresql, an empty one too, selects SQLite, and Settings() then
    // returns sqlite.
    m_comboStore->setCurrentIndex(s.Store == "postgresql" ? kStorePostgresql : kStoreSqlite);
    m_editHost->setText(FromLocal8Bit(s.Host));
    m_spinPort->setValue(s.Port);
    m_editDatabase->setText(FromLocal8Bit(s.Database));
    m_editUser->setText(FromLocal8Bit(s.User));
    m_editPassword->setText(FromLocal8Bit(s.Password));
    m_editStation->setText(FromLocal8Bit(s.Station));
    m_spinRetention->setValue(s.RetentionDays);
    // The old rows go first, since AppendPlate only adds at the end and a second call would
    // otherwise double the list.
    m_tablePlates->setRowCount(0);
    for (const WatchedPlate& plate : s.WatchList)
        AppendPlate(FromLocal8Bit(plate.Plate), FromLocal8Bit(plate.Note));
    m_checkSound->setChecked(s.WatchSound != 0);
    StoreChosen();
}

// Reads the server fields even while they are disabled, so the PostgreSQL connection survives a
// switch to SQLite. Plates are taken in table order, with the edits made in the cells.
JournalSettings JournalSettingsGroup::Settings() const
{
    JournalSettings s;
    s.Store = m_comboStore->currentIndex() == kStorePostgresql ? "postgresql" : "sqlite";
    s.Host = ToLocal8Bit(m_editHost->text().trimmed());
    s.Port = m_spinPort->value();
    s.Database = ToLocal8Bit(m_editDatabase->text().trimmed());
    s.User = ToLocal8Bit(m_editUser->text().trimmed());
    // The password is not trimmed, since spaces at its ends may belong to it.
    s.Password = ToLocal8Bit(m_editPassword->text());
    s.Station = ToLocal8Bit(m_editStation->text().trimmed());
    s.RetentionDays = m_spinRetention->value();
    s.WatchSound = m_checkSound->isChecked() ? 1 : 0;
    for (int row = 0; row < m_tablePlates->rowCount(); ++row) {
        // A cell without an item gives null: a missing number drops the row, a missing note
        // becomes an empty one.
        const QTableWidgetItem* plate = m_tablePlates->item(row, 0);
        const QTableWidgetItem* note = m_tablePlates->item(row, 1);
        const QString number = plate ? plate->text().trimmed() : QString();
        if (number.isEmpty())
            continue; // a number cleared in the table drops its row
        s.WatchList.push_back({ToLocal8Bit(number), ToLocal8Bit(note ? note->text().trimmed() : QString())});
    }
    return s;
}

// Only the connection fields depend on the store; the station name and the retention stay enabled
// for both. A disabled field keeps its text.
void JournalSettingsGroup::StoreChosen()
{
    const bool shared = m_comboStore->currentIndex() == kStorePostgresql;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_editHost, m_spinPort, m_editDatabase, m_editUser, m_editPassword})
        w->setEnabled(shared);
}

void JournalSettingsGroup::AppendPlate(const QString& plate, const QString& note)
{
    const int row = m_tablePlates->rowCount();
    m_tablePlates->insertRow(row);
    m_tablePlates->setItem(row, 0, Cell(plate));
    m_tablePlates->setItem(row, 1, Cell(note));
}

void JournalSettingsGroup::AddPlateClicked()
{
    const QString plate = m_editPlate->text().trimmed();
    // Without a number nothing is added, and a typed note stays in its field.
    if (plate.isEmpty())
        return;
    AppendPlate(plate, m_editNote->text().trimmed());
    m_editPlate->clear();
    m_editNote->clear();
    m_editPlate->setFocus();
}

void JournalSettingsGroup::DeletePlatesClicked()
{
    QModelIndexList selected = m_tablePlates->selectionModel()->selectedRows();
    // Rows are removed from the bottom up because the collected indexes are not adjusted: with
    // rows 1 and 3 selected, removing 1 first would move row 3 to 2, and removing 3 would then hit
    // the wrong row or none.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    for (const QModelIndex& index : selected)
        m_tablePlates->removeRow(index.row());
}
