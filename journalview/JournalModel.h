#pragma once

#include "journal/JournalReader.h"
#include "journalview/JournalFormat.h"

#include <QAbstractTableModel>

#include <vector>

class QTimer;

namespace journalview {

// The journal's rows as the journal window shows them, newest first. Rows
// come from the reader a page at a time as the view scrolls down
// (canFetchMore / fetchMore), never the whole journal at once. Every few
// seconds the loaded rows are read again: rows recorded since appear where
// they belong (mostly at the top) and acknowledgements change their rows in
// place, so a view keeps its selection and position. A new filter reloads
// from the newest row.
class JournalModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColumnTime = 0,
        ColumnServer,
        ColumnCamera,
        ColumnKind,
        ColumnText,
        ColumnAcknowledged,
        kColumnCount
    };
    static constexpr int kPageSize = 200;
    static constexpr int kDefaultRefreshMs = 5000;

    // The reader stays the caller's; it must outlive the model.
    JournalModel(journal::Reader* reader, CameraNamer cameraNames, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Shows the rows matching the filter; a filter equal to the current one
    // changes nothing.
    void SetFilter(const journal::Filter& filter);
    const journal::Filter& CurrentFilter() const;
    // The event shown in a row (0 <= row < rowCount()).
    const journal::Event& EventAt(int row) const;
    // Every row matching the filter is loaded.
    bool AllLoaded() const;
    // The reader's last problem; empty while it answers.
    QString Problem() const;
    // How often the loaded rows are read again; 0 stops it.
    void SetRefreshInterval(int ms);

public slots:
    // Reads the loaded rows again now (unless a read is under way), or
    // retries what failed.
    void Refresh();

signals:
    // The reader failed (the text says why) or answers again (empty text).
    void ProblemChanged(const QString& problem);

private:
    enum class Task
    {
        None,
        Fetch,   // the page after the last loaded row
        Refresh, // the loaded rows again, from the newest
    };

    void StartFetch();
    void StartRefresh();
    void Request(Task task, const std::optional<journal::PageCursor>& after, int limit);
    void OnPageReady(int request, const journal::EventList& rows, const QString& error);
    void AppendPage(const journal::EventList& rows);
    // A refresh's page; true when the refreshed rows reach the last loaded
    // row (or the journal's end).
    bool TakeRefreshPage(const journal::EventList& rows);
    void MergeRefreshed();
    void FinishTask();
    void SetProblem(const QString& problem);
    int RefreshPageSize() const;

    journal::Reader* m_reader;
    CameraNamer m_cameraNames;
    journal::Filter m_filter;
    std::vector<journal::Event> m_rows;
    QTimer* m_refreshTimer;

    Task m_task = Task::None;
    Task m_failedTask = Task::None;
    int m_request = 0; // the answer awaited; others are stale
    int m_nextRequest = 1;
    int m_requestLimit = 0;
    bool m_atEnd = false;
    bool m_fetchWanted = false;              // the view asked for more during a refresh
    std::vector<journal::Event> m_refreshed; // a refresh's rows so far
    QString m_problem;
};

} // namespace journalview
