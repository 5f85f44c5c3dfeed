/*
 * Keeps a newest-first list of journal events in step with a reader that answers page requests by
 * signal. One task is awaited at a time: a fetch appends the page after the last loaded row, while
 * a refresh gathers pages in m_refreshed and then merges them into m_rows. Request numbers each
 * question, and OnPageReady drops answers whose number is no longer the awaited one. The merge
 * relies on both lists having the order that Newer defines.
 */
#include "JournalModel.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace journalview {

namespace {

// The kind of an alarm nobody has acknowledged yet.
const QColor kUnacknowledgedAlarm(176, 0, 0);

// A refresh reads the loaded rows in pages of at most this many.
constexpr int kLargestRefreshPage = 5000;

// Newest first: a later time, or the same time stored later.
bool Newer(const journal::Event& a, const journal::Event& b)
{
    // The id breaks ties between equal times, so two different events have a definite order. Page
    // cursors and the merge need that: by time alone, rows of the same millisecond could not be
    // placed.
    return a.timeMs != b.timeMs ? a.timeMs > b.timeMs : a.id > b.id;
}

journal::PageCursor CursorOf(const journal::Event& event)
{
    journal::PageCursor cursor;
    cursor.timeMs = event.timeMs;
    cursor.id = event.id;
    return cursor;
}

bool SameFilter(const journal::Filter& a, const journal::Filter& b)
{
    return a.fromMs == b.fromMs && a.toMs == b.toMs && a.cameras == b.cameras && a.kinds == b.kinds &&
           a.plate == b.plate && a.text == b.text;
}

QString ColumnTitle(int column)
{
    // A free function has no tr(), so the translation context is spelled out.
    switch (column) {
    case JournalModel::ColumnTime: return QCoreApplication::translate("journalview::JournalModel", "Время");
    case JournalModel::ColumnServer: return QCoreApplication::translate("journalview::JournalModel", "Сервер");
    case JournalModel::ColumnCamera: return QCoreApplication::translate("journalview::JournalModel", "Камера");
    case JournalModel::ColumnKind: return QCoreApplication::translate("journalview::JournalModel", "Событие");
    case JournalModel::ColumnText: return QCoreApplication::translate("journalview::JournalModel", "Текст / номер");
    case JournalModel::ColumnAcknowledged:
        return QCoreApplication::translate("journalview::JournalModel", "Подтвердил");
    default: return QString();
    }
}

} // namespace

JournalModel::JournalModel(journal::Reader* reader, CameraNamer cameraNames, QObject* parent)
    : QAbstractTableModel(parent), m_reader(reader), m_cameraNames(std::move(cameraNames)),
      m_refreshTimer(new QTimer(this))
{
    connect(m_reader, &journal::Reader::PageReady, this, &JournalModel::OnPageReady);
    connect(m_refreshTimer, &QTimer::timeout, this, &JournalModel::Refresh);
    m_refreshTimer->start(kDefaultRefreshMs);
}

int JournalModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const
{
    // Asks for a row outside the loaded ones end here, before m_rows is indexed.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const journal::Event& event = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::ToolTipRole && index.column() == ColumnText) {
        // Tooltips take markup: the text goes in escaped, so it shows as
        // written, on as many lines as it has. A server's text of tagged
        // fields is shown whole below what it says.
        const QString readable = journal::ReadableText(event.text);
        QString text = event.plate.isEmpty() ? journal::ShownText(readable) : event.plate;
        if (event.plate.isEmpty() && readable != event.text)
            text += QLatin1Char('\n') + event.text;
        return text.isEmpty()
                   ? QVariant()
                   : QVariant(QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped()));
    }
    // The colour goes once a refresh brings the acknowledgement, as MergeRefreshed then reports
    // the whole row as changed.
    if (role == Qt::ForegroundRole && index.column() == ColumnKind && IsAcknowledgeable(event))
        return QBrush(kUnacknowledgedAlarm);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case ColumnTime: return TimeText(event.timeMs);
    case ColumnServer: return PlainLine(event.server);
    case ColumnCamera:
        return CameraText(event.camera, event.camera != 0 && m_cameraNames ? m_cameraNames(event.camera) : QString());
    case ColumnKind: return journal::KindText(event.kind);
    case ColumnText: return EventText(event);
    case ColumnAcknowledged: return AcknowledgedText(event);
    default: return QVariant();
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers fall to the base class, which numbers rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return ColumnTitle(section);
}

bool JournalModel::canFetchMore(const QModelIndex& parent) const
{
    // After a failure the refresh timer retries, not every scroll of the view.
    return !parent.isValid() && !m_atEnd && m_failedTask == Task::None;
}

void JournalModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // A wish for more during a refresh is remembered, and FinishTask carries it out. During a
    // fetch it is dropped, because the next page is already on its way.
    if (m_task == Task::Refresh)
        m_fetchWanted = true;
    else if (m_task == Task::None)
        StartFetch();
}

void JournalModel::SetFilter(const journal::Filter& filter)
{
    if (SameFilter(filter, m_filter))
        return;
    // The rows and the whole request state are dropped together inside the reset, so nothing read
    // with the old filter can end up under the new one. The problem text stays until the reader
    // next answers.
    beginResetModel();
    m_filter = filter;
    m_rows.clear();
    m_refreshed.clear();
    m_atEnd = false;
    m_fetchWanted = false;
    m_task = Task::None;
    m_failedTask = Task::None;
    m_request = 0; // whatever was asked before is stale now
    endResetModel();
    StartFetch();
}

const journal::Filter& JournalModel::CurrentFilter() const
{
    return m_filter;
}

const journal::Event& JournalModel::EventAt(int row) const
{
    // at() throws std::out_of_range for a row that is not loaded, so a stored row number must be
    // checked again after the model changes.
    return m_rows.at(static_cast<std::size_t>(row));
}

bool JournalModel::AllLoaded() const
{
    return m_atEnd;
}

QString JournalModel::Problem() const
{
    return m_problem;
}

void JournalModel::SetRefreshInterval(int ms)
{
    if (ms > 0)
        m_refreshTimer->start(ms);
    else
        m_refreshTimer->stop();
}

void JournalModel::Refresh()
{
    // A timer tick during a read is skipped, so a slow reader does not pile up requests.
    if (m_task != Task::None)
        return;
    // A failed fetch is retried as a fetch, and a model with no rows yet asks for its first page.
    // An empty list that has reached its end is refreshed instead, which is how the first events
    // of an empty journal appear.
    if (m_failedTask == Task::Fetch || (m_rows.empty() && !m_atEnd))
        StartFetch();
    else
        StartRefresh();
}

void JournalModel::StartFetch()
{
    // With no rows the cursor stays unset, and reading begins at the newest event.
    std::optional<journal::PageCursor> after;
    if (!m_rows.empty())
        after = CursorOf(m_rows.back());
    Request(Task::Fetch, after, kPageSize);
}

void JournalModel::StartRefresh()
{
    // Rows gathered by an earlier refresh must not mix with this pass, which starts again from the
    // newest.
    m_refreshed.clear();
    Request(Task::Refresh, std::nullopt, RefreshPageSize());
}

int JournalModel::RefreshPageSize() const
{
    // The loaded rows and room for those recorded since, in as few pages as
    // is sensible.
    const std::size_t wanted = m_rows.size() + kPageSize;
    // With 200 rows loaded a page asks for 400; with 10000 it is held to 5000, and the refresh
    // takes several pages.
    return static_cast<int>(std::min<std::size_t>(wanted, kLargestRefreshPage));
}

void JournalModel::Request(Task task, const std::optional<journal::PageCursor>& after, int limit)
{
    // The task, number and limit are set before the reader is called, so that even an answer given
    // during the call is recognised. The limit is kept because a page shorter than it marks the
    // end of the journal.
    m_task = task;
    m_request = m_nextRequest++;
    m_requestLimit = limit;
    m_reader->RequestPage(m_request, m_filter, after, limit);
}

void JournalModel::OnPageReady(int request, const journal::EventList& rows, const QString& error)
{
    // An answer to a question replaced since, for instance by a new filter, is ignored.
    if (request != m_request || m_task == Task::None)
        return;
    if (!error.isEmpty()) {
        // Noted before m_task is cleared: it tells Refresh what to retry and keeps canFetchMore
        // false until a read succeeds. A half-read refresh is thrown away, and the shown rows stay
        // as they were.
        m_failedTask = m_task;
        m_refreshed.clear();
        m_fetchWanted = false;
        m_task = Task::None;
        SetProblem(error);
        return;
    }
    m_failedTask = Task::None;
    SetProblem(QString());
    if (m_task == Task::Fetch) {
        AppendPage(rows);
        FinishTask();
        return;
    }
    // The next page continues from the last gathered row. m_rows does not change in between, since
    // a fetch has to wait for the refresh to finish.
    if (!TakeRefreshPage(rows)) {
        Request(Task::Refresh, CursorOf(m_refreshed.back()), RefreshPageSize());
        return;
    }
    // The task is still Refresh during the merge, so a view that calls fetchMore on the row
    // signals only sets m_fetchWanted and starts no request midway.
    MergeRefreshed();
    FinishTask();
}

void JournalModel::FinishTask()
{
    // A postponed fetch starts from the last row as the merge left it, and is dropped if the
    // refresh found the end.
    m_task = Task::None;
    if (m_fetchWanted) {
        m_fetchWanted = false;
        if (!m_atEnd)
            StartFetch();
    }
}

void JournalModel::AppendPage(const journal::EventList& rows)
{
    // A short page means the end. If exactly 400 rows match, two full pages of 200 leave this
    // false, and a third, empty page sets it.
    m_atEnd = static_cast<int>(rows.size()) < m_requestLimit;
    // An empty page must not reach beginInsertRows, whose last row would then lie before its
    // first.
    if (rows.empty())
        return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    endInsertRows();
}

bool JournalModel::TakeRefreshPage(const journal::EventList& rows)
{
    // Pages pile up here until the pass is complete. When a short page ends it, rows older than
    // the last loaded one are kept too, and the merge appends them, so the list does reach the end
    // that m_atEnd claims.
    m_refreshed.insert(m_refreshed.end(), rows.begin(), rows.end());
    if (static_cast<int>(rows.size()) < m_requestLimit) {
        // The journal's end: everything matching the filter is read.
        m_atEnd = true;
        return true;
    }
    if (m_rows.empty())
        return true;
    // With the whole journal loaded a refresh reads to its end, so that a
    // row stored late with an older time is not missed; otherwise it stops
    // at the last loaded row, and the rows below stay for fetchMore.
    if (m_atEnd || Newer(m_refreshed.back(), m_rows.back()))
        return false;
    // Cuts off what is older than the last loaded row. If that row has time 100 and the page ends
    // with times 100, 90 and 80, the last two are dropped and left for a later fetch.
    const journal::Event& last = m_rows.back();
    const auto beyond = std::find_if(m_refreshed.begin(), m_refreshed.end(),
                                     [&last](const journal::Event& event) { return Newer(last, event); });
    m_refreshed.erase(beyond, m_refreshed.end());
    return true;
}

void JournalModel::MergeRefreshed()
{
    // Both lists run newest first; walk them together, changing the model
    // in place so that views keep their selection and position.
    const std::vector<journal::Event>& fresh = m_refreshed;
    // row walks the shown list and next the fresh one; rows before them are already settled.
    std::size_t row = 0;
    std::size_t next = 0;
    while (row < m_rows.size() || next < fresh.size()) {
        if (row < m_rows.size() && next < fresh.size() && m_rows[row].id == fresh[next].id) {
            journal::Event& shown = m_rows[row];
            // Only the acknowledgement is compared; when it differs, the whole event is replaced.
            // Unchanged rows send no signal, so a quiet refresh causes no repaint.
            if (shown.ackBy != fresh[next].ackBy || shown.ackAtMs != fresh[next].ackAtMs) {
                shown = fresh[next];
                emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), kColumnCount - 1));
            }
            ++row;
            ++next;
            continue;
        }
        if (next < fresh.size() && (row == m_rows.size() || Newer(fresh[next], m_rows[row]))) {
            // Rows recorded since: inserted above the shown row.
            std::size_t end = next;
            // A run of new rows is gathered to go in with one signal. With shown times 50, 40 and
            // fresh times 60, 55, 50, 40, end stops at 2 and two rows are inserted at row 0.
            while (end < fresh.size() && (row == m_rows.size() || Newer(fresh[end], m_rows[row])))
                ++end;
            const int first = static_cast<int>(row);
            beginInsertRows(QModelIndex(), first, first + static_cast<int>(end - next) - 1);
            m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(row),
                          fresh.begin() + static_cast<std::ptrdiff_t>(next),
                          fresh.begin() + static_cast<std::ptrdiff_t>(end));
            endInsertRows();
            // Steps over the inserted rows, so row points at the same shown event as before.
            row += end - next;
            next = end;
            continue;
        }
        // Shown rows the journal no longer has (deleted as too old).
        std::size_t end = row;
        // Reaching this point means the shown row is newer than the next fresh one or the fresh
        // list has run out, so at least one row is removed and the loop moves on. row itself
        // stays, as the following rows slide into its place.
        while (end < m_rows.size() && (next == fresh.size() || Newer(m_rows[end], fresh[next])))
            ++end;
        beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(end) - 1);
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(row),
                     m_rows.begin() + static_cast<std::ptrdiff_t>(end));
        endRemoveRows();
    }
    m_refreshed.clear();
}

void JournalModel::SetProblem(const QString& problem)
{
    // Each successful page passes an empty text here, so listeners hear only of changes.
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit ProblemChanged(problem);
}

} // namespace journalview
