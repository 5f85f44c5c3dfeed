/*
 * Builds the journal's dock and keeps its widgets in step with a model and a reader. Changes in
 * the filter bar go to the model, whose reset, insert, remove and data signals come back to
 * refresh the state line, the buttons and the scroll position. An insertion is handled in two
 * halves, before and after the model changes, which share m_keepRows and the numbers beside it.
 * Acknowledging, opening an archive and exporting a clip leave as signals, while the CSV export is
 * asked of the reader and answered in OnExportDone().
 */
#include "JournalDock.h"

#include "journalview/JournalFilterBar.h"
#include "journalview/JournalModel.h"
#include "wire/OrloLimits.h"

#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace journalview {

namespace {

// Marked for translation here and passed to tr() where it is used, so the button and the row menu
// share one text.
const char kExportClipText[] = QT_TRANSLATE_NOOP("journalview::JournalDock", "Экспорт фрагмента…");

// Whether a piece of video can be exported for the event: it has a camera
// and a time.
bool HasClip(const journal::Event& event)
{
    return event.camera > 0 && event.timeMs > 0;
}

// Room beside a cell's text (its margins and the grid line).
constexpr int kCellPadding = 12;

// The widest of the texts in the table's font.
int WidestText(const QFontMetrics& metrics, const QStringList& texts)
{
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // The padding is added once, to the widest text; an empty list gives the padding alone.
    return widest + kCellPadding;
}

} // namespace

// The order in which the members are declared matters: m_model is built from m_reader and
// m_cameraNames, so both must come before it. The parameter cameraNames has been moved from by
// then, hence the model is given the member.
JournalDock::JournalDock(journal::StoreConfig config, CameraNamer cameraNames, QWidget* parent)
    : QDockWidget(tr("Журнал событий"), parent), m_cameraNames(std::move(cameraNames)),
      m_reader(new journal::Reader(std::move(config), this)), m_model(new JournalModel(m_reader, m_cameraNames, this))
{
    setObjectName(QStringLiteral("JournalDock"));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    m_state = new QLabel(body);
    m_state->setObjectName(QStringLiteral("journalState"));
    // The state may carry a database's or a file's words: never markup.
    m_state->setTextFormat(Qt::PlainText);
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_filterBar = new JournalFilterBar(body);
    m_table = new QTableView(body);
    layout->addWidget(m_state);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_table, 1);
    layout->addWidget(MakeButtons());
    setWidget(body);
    // The journal opened is the cursor in its search field.
    setFocusProxy(m_filterBar);
    // Must run before the connections below: setModel() gives the view the selection model whose
    // selectionChanged is connected there.
    SetUpTable();

    connect(m_filterBar, &JournalFilterBar::FilterChanged, m_model, &JournalModel::SetFilter);
    connect(m_model, &JournalModel::ProblemChanged, this, &JournalDock::UpdateStateLine);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A reset replaces the rows, so the last export's result and the count of unseen rows no
        // longer belong to what is shown. Both are cleared before the updates that read them.
        m_exportResult.clear();
        m_unseenRows = 0;
        UpdateNewRowsButton();
        UpdateStateLine();
        UpdateAcknowledgeButton();
    });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &JournalDock::RememberRowsInView);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &JournalDock::KeepRowsInView);
    // While m_keepRows is set the rows are just coming in, and a value of 0 passing by then is not
    // the operator scrolling to the top.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Scrolled up to the newest rows: they are seen.
        if (value == 0 && m_unseenRows > 0 && !m_keepRows) {
            m_unseenRows = 0;
            UpdateNewRowsButton();
        }
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &JournalDock::UpdateStateLine);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &JournalDock::UpdateAcknowledgeButton);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &JournalDock::UpdateAcknowledgeButton);
    connect(m_table, &QTableView::doubleClicked, this, &JournalDock::OnDoubleClicked);
    connect(m_reader, &journal::Reader::ExportDone, this, &JournalDock::OnExportDone);
    // The handlers above run only on a change, so the first state is set by hand.
    UpdateStateLine();
    UpdateAcknowledgeButton();
}

JournalDock::~JournalDock() = default;

QWidget* JournalDock::MakeButtons()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_acknowledge = new QPushButton(tr("Подтвердить"), row);
    m_acknowledge->setToolTip(tr("Подтвердить выбранную тревогу"));
    m_exportClip = new QPushButton(tr(kExportClipText), row);
    m_exportClip->setObjectName(QStringLiteral("pushButtonExportClip"));
    m_exportClip->setToolTip(tr("Сохранить видео выбранной камеры вокруг времени события"));
    m_export = new QPushButton(tr("Экспорт в CSV"), row);
    m_export->setToolTip(tr("Сохранить строки, отобранные фильтром, в файл CSV"));
    // Down here, beside buttons of its height: shown or hidden, it moves no
    // row of the table.
    m_newRows = new QPushButton(row);
    m_newRows->setObjectName(QStringLiteral("journalNewRows"));
    m_newRows->setToolTip(tr("Прокрутить к новым событиям"));
    m_newRows->hide();
    layout->addWidget(m_acknowledge);
    layout->addWidget(m_exportClip);
    // One stretch on either side keeps the new rows button between the left pair and the CSV
    // button, which stays at the right edge.
    layout->addStretch(1);
    layout->addWidget(m_newRows);
    layout->addStretch(1);
    layout->addWidget(m_export);
    connect(m_newRows, &QPushButton::clicked, this, &JournalDock::ShowNewRows);
    connect(m_acknowledge, &QPushButton::clicked, this, &JournalDock::Acknowledge);
    connect(m_export, &QPushButton::clicked, this, &JournalDock::Export);
    // The selected row is looked up at the click; with none selected ExportClip() gets -1 and does
    // nothing.
    connect(m_exportClip, &QPushButton::clicked, this, [this] { ExportClip(SelectedRow()); });
    return row;
}

void JournalDock::SetUpTable()
{
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, &JournalDock::ShowRowMenu);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    // One line a row, all alike: the view lays out any number of rows at
    // once.
    const QFontMetrics metrics = m_table->fontMetrics();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(metrics.height() + 8);

    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    QStringList kinds;
    for (int kind = journal::kFirstKind; kind <= journal::kLastKind; ++kind)
        kinds << journal::KindText(static_cast<journal::EventKind>(kind));
    // Least and wanted are equal here, so such a column takes no spare room even if it is named in
    // the order.
    const auto fixed = [&metrics](const QStringList& texts) {
        const int width = WidestText(metrics, texts);
        return ColumnFit{width, width};
    };
    // The first sample sets the width the column may shrink to, the second the width at which it
    // stops taking spare room in its turn.
    const auto elastic = [&metrics](const QString& least, const QString& wanted) {
        return ColumnFit{WidestText(metrics, {least}), WidestText(metrics, {wanted})};
    };
    // Indexed by the model's column numbers; FitColumnWidths() returns the widths in the same
    // order, and FitColumns() relies on that.
    m_columnFits.resize(JournalModel::kColumnCount);
    m_columnFits[JournalModel::ColumnTime] = fixed({QStringLiteral("00.00.0000 00:00:00")});
    m_columnFits[JournalModel::ColumnServer] =
        elastic(QStringLiteral("192.168…"), QStringLiteral("192.168.100.100:5001"));
    // Sample texts, only measured: a camera's name, an event's text and an
    // acknowledgement.
    m_columnFits[JournalModel::ColumnCamera] =
        elastic(QStringLiteral("20 — Холл"), QStringLiteral("20 — Главный вход")); // untranslated: widths only
    m_columnFits[JournalModel::ColumnKind] = fixed(kinds);
    m_columnFits[JournalModel::ColumnText] =
        elastic(QStringLiteral("Тревога дете…"), QStringLiteral("Тревога детектора движения"));         // untranslated
    m_columnFits[JournalModel::ColumnAcknowledged] = fixed({QStringLiteral("Пост 2, 00.00 00:00:00")}); // untranslated
    // This is sent for the setColumnWidth() calls of FitColumns() as well as for a drag, and
    // m_fittingColumns tells them apart. After the first drag m_columnsByHand stays set, and the
    // widths no longer follow the table.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!m_fittingColumns)
            m_columnsByHand = true;
    });
    // The viewport is watched rather than the table, because its width already leaves out a
    // vertical scroll bar that comes or goes.
    m_table->viewport()->installEventFilter(this);
    FitColumns();
}

void JournalDock::FitColumns()
{
    if (m_columnsByHand)
        return;
    // Spare room goes first to the camera's name, then to the text, then to
    // the server's address; the text takes what remains.
    const std::vector<int> widths = FitColumnWidths(
        m_table->viewport()->width(), m_columnFits,
        {JournalModel::ColumnCamera, JournalModel::ColumnText, JournalModel::ColumnServer}, JournalModel::ColumnText);
    // Raised around the loop because sectionResized arrives during setColumnWidth(); without it
    // the first fitting would count as the operator's own and be the last.
    m_fittingColumns = true;
    for (std::size_t column = 0; column < widths.size(); ++column)
        m_table->setColumnWidth(static_cast<int>(column), widths[column]);
    m_fittingColumns = false;
}

// Only looks on: the resize is passed to the base class and still reaches the table, which needs
// it for its own layout.
bool JournalDock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QDockWidget::eventFilter(watched, event);
}

void JournalDock::SetStoreProblem(const QString& problem)
{
    m_storeProblem = problem;
    UpdateStateLine();
}

void JournalDock::UpdateStateLine()
{
    // The recorder's problem goes before the model's, and either one hides an export's result. The
    // result is kept, though, and shows again once the problem is gone, unless a reset has cleared
    // it.
    const QString problem = !m_storeProblem.isEmpty() ? m_storeProblem : m_model->Problem();
    const bool bad = !problem.isEmpty() || (m_exportFailed && !m_exportResult.isEmpty());
    if (!problem.isEmpty())
        m_state->setText(tr("Журнал недоступен: %1").arg(problem));
    else if (!m_exportResult.isEmpty())
        m_state->setText(m_exportResult);
    else
        m_state->setText(tr("Загружено строк: %1").arg(m_model->rowCount()));
    m_state->setStyleSheet(bad ? QStringLiteral("QLabel { color: #c00000; }") : QString());
}

// Gives -1 when nothing is selected. The table allows a single selection, so the first row is the
// only one.
int JournalDock::SelectedRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void JournalDock::UpdateAcknowledgeButton()
{
    const int row = SelectedRow();
    bool enabled = false;
    bool clip = false;
    if (row >= 0) {
        const journal::Event& event = m_model->EventAt(row);
        // Once the row itself carries the acknowledgement, the local mark has done its work and is
        // dropped. Until then the mark alone keeps the button off, since the event still looks
        // open.
        if (!event.ackBy.isEmpty())
            m_acknowledged.remove(event.id);
        enabled = IsAcknowledgeable(event) && !m_acknowledged.contains(event.id);
        clip = HasClip(event);
    }
    m_acknowledge->setEnabled(enabled);
    m_exportClip->setEnabled(clip);
}

void JournalDock::ExportClip(int row)
{
    // Covers the -1 of SelectedRow() as well as a row past the end, before EventAt() is asked.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const journal::Event& event = m_model->EventAt(row);
    if (HasClip(event))
        emit SignalExportClip(event.camera, event.timeMs, event.server);
}

// The position is in the viewport's coordinates, which is what indexAt() takes and why
// mapToGlobal() is called on the viewport. The row is selected first, so that the highlight shows
// which event the menu is about.
void JournalDock::ShowRowMenu(const QPoint& at)
{
    const QModelIndex index = m_table->indexAt(at);
    if (!index.isValid())
        return;
    m_table->selectRow(index.row());
    // Rows may come in above it while the menu is open: the event is kept.
    const journal::Event event = m_model->EventAt(index.row());
    QMenu menu(this);
    QAction* exportClip = menu.addAction(tr(kExportClipText));
    exportClip->setEnabled(HasClip(event));
    // exec() runs its own event loop and returns null when the menu is dismissed, which equals no
    // action.
    if (menu.exec(m_table->viewport()->mapToGlobal(at)) == exportClip && HasClip(event))
        emit SignalExportClip(event.camera, event.timeMs, event.server);
}

void JournalDock::Acknowledge()
{
    const int row = SelectedRow();
    if (row < 0 || !IsAcknowledgeable(m_model->EventAt(row)))
        return;
    // A copy, so that the event sent out does not depend on the model keeping this row in place.
    const journal::Event event = m_model->EventAt(row);
    // Until the table shows the acknowledgement (at its next refresh), the
    // button stays off for this alarm.
    m_acknowledged.insert(event.id);
    // Comes after the insert, because it reads m_acknowledged to switch the button off.
    UpdateAcknowledgeButton();
    emit SignalAcknowledge(event);
}

void JournalDock::Export()
{
    // Typing that still waits for the pause reaches the model first, so that CurrentFilter() below
    // matches the bar. With an unreadable camera list nothing is sent, and the export uses the
    // filter applied last.
    m_filterBar->ApplyNow();
    const QString folder = m_exportFolder.isEmpty() ? QDir::homePath() : m_exportFolder;
    // The separator is chosen with the file's type: the one spreadsheet
    // programs of the system's locale split by unless chosen otherwise.
    if (m_exportSeparator.isNull())
        m_exportSeparator = journal::CsvSeparatorFor(QLocale::system());
    const QString semicolons = tr("CSV, разделитель «;» (*.csv)");
    const QString commas = tr("CSV, разделитель «,» (*.csv)");
    // Goes both ways: it preselects the type in the dialog and comes back with the one the
    // operator chose.
    QString type = m_exportSeparator == QLatin1Char(';') ? semicolons : commas;
    QString path = QFileDialog::getSaveFileName(this, tr("Экспорт в CSV"),
                                                QDir(folder).filePath(QStringLiteral("журнал.csv")), // untranslated
                                                semicolons + QStringLiteral(";;") + commas, &type);
    if (path.isEmpty())
        return;
    // A name typed as "report" becomes "report.csv", while "report.txt" keeps its own suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    m_exportFolder = QFileInfo(path).absolutePath();
    // If the dialog hands back neither of the two texts, the separator used before stays.
    if (type == semicolons || type == commas)
        m_exportSeparator = type == commas ? QLatin1Char(',') : QLatin1Char(';');
    // Off until OnExportDone() switches it on again, so the button cannot start a second export
    // while one is running.
    m_export->setEnabled(false);
    const journal::Filter& filter = m_model->CurrentFilter();
    m_reader->RequestExport(path, filter, CameraNames(filter), m_exportSeparator);
}

// Maps camera numbers to names for the export. Cameras with no name are left out, and without a
// namer the map is empty.
std::map<int, QString> JournalDock::CameraNames(const journal::Filter& filter) const
{
    std::map<int, QString> names;
    if (!m_cameraNames)
        return names;
    const auto add = [&](int camera) {
        const QString name = m_cameraNames(camera);
        if (!name.isEmpty())
            names.emplace(camera, name);
    };
    // A filter that lists cameras needs only their names; a number listed twice still gives one
    // entry, as emplace() keeps the first.
    if (!filter.cameras.empty()) {
        for (int camera : filter.cameras)
            add(camera);
        return names;
    }
    // An empty list sets no limit on cameras, so each possible number is tried, from 1 up to and
    // including kCameraIndices.
    for (int camera = 1; camera <= orlo_limits::kCameraIndices; ++camera)
        add(camera);
    return names;
}

void JournalDock::OnExportDone(const QString& path, int rows, const QString& error)
{
    m_export->setEnabled(true);
    m_exportFailed = !error.isEmpty();
    // The path is put in last, so that a "%1" inside a folder's name is not taken for a place to
    // fill.
    m_exportResult = m_exportFailed ? tr("Не удалось экспортировать: %1").arg(error)
                                    : tr("Экспортировано строк: %1 — %2").arg(rows).arg(QDir::toNativeSeparators(path));
    UpdateStateLine();
}

// Asks only for a camera, where HasClip() wants a time as well; an event without a camera has no
// archive to open, and the double click does nothing.
void JournalDock::OnDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const journal::Event& event = m_model->EventAt(index.row());
    if (event.camera > 0)
        emit SignalOpenArchive(event.camera, event.timeMs);
}

// Finds the row that must stay where it is when others come in above, or -1 when the view may
// follow the newest. The pointer is tried first, then a scrolled view or a selection, for which
// the top row serves. An empty table has no anchor.
int JournalDock::AnchorRow() const
{
    const int top = m_table->rowAt(0);
    if (top < 0)
        return -1;
    // The row under the pointer is the one a click would take.
    const QWidget* viewport = m_table->viewport();
    const QPoint pointer = viewport->mapFromGlobal(QCursor::pos());
    if (viewport->isVisible() && viewport->rect().contains(pointer)) {
        const int row = m_table->rowAt(pointer.y());
        // Below the last row the pointer is over the table but on no row, so the top row stands
        // in.
        return row >= 0 ? row : top;
    }
    if (m_table->verticalScrollBar()->value() > 0 || m_table->selectionModel()->hasSelection())
        return top;
    return -1;
}

// Runs before the insertion, while row numbers and the scroll bar still describe the old rows.
// Rows inserted below the anchor do not move it and need nothing. With the anchor at row 12 and
// rows 0 to 2 coming in, first is 0 and last is 2, so the view has to move by 3.
void JournalDock::RememberRowsInView(const QModelIndex& parent, int first, int last)
{
    m_keepRows = false;
    const int anchor = parent.isValid() ? -1 : AnchorRow();
    if (anchor < 0 || first > anchor)
        return;
    m_keepRows = true;
    m_scrollBefore = m_table->verticalScrollBar()->value();
    m_rowsAbove = last - first + 1;
    // Only rows put in at or above the top row count as out of sight; those between it and the
    // anchor do not.
    m_rowsOutOfSight = first <= m_table->rowAt(0) ? m_rowsAbove : 0;
}

void JournalDock::KeepRowsInView()
{
    if (m_keepRows) {
        // The rows are all one height: the view moves down by the rows
        // inserted above, in its scroll bar's steps.
        m_table->doItemsLayout();
        // The bar counts rows in one mode and pixels in the other: 3 new rows of 24 pixels are 3
        // steps or 72.
        const int step = m_table->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                             ? 1
                             : m_table->verticalHeader()->defaultSectionSize();
        // The layout has to be done by now, since setValue() is held to the bar's range and the
        // old range may end short of the new position.
        m_table->verticalScrollBar()->setValue(m_scrollBefore + m_rowsAbove * step);
        // Cleared only after setValue(), whose valueChanged handler reads it.
        m_keepRows = false;
        // A value still at 0 means the table has nothing to scroll, so the new rows are in sight
        // and are not counted.
        if (m_rowsOutOfSight > 0 && m_table->verticalScrollBar()->value() > 0) {
            m_unseenRows += m_rowsOutOfSight;
            UpdateNewRowsButton();
        }
    }
    // The line shows the number of rows loaded, so it is refreshed whether or not the view was
    // moved.
    UpdateStateLine();
}

void JournalDock::ShowNewRows()
{
    m_table->scrollToTop();
    // Cleared here too, because a bar already at 0 sends no valueChanged and its handler would not
    // do it.
    m_unseenRows = 0;
    UpdateNewRowsButton();
}

void JournalDock::UpdateNewRowsButton()
{
    m_newRows->setText(tr("Новых событий: %1").arg(m_unseenRows));
    m_newRows->setVisible(m_unseenRows > 0);
}

void JournalDock::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    m_model->Refresh();
}

} // namespace journalview
