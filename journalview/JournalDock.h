#pragma once

#include "journal/JournalReader.h"
#include "journalview/ColumnWidths.h"
#include "journalview/JournalFormat.h"

#include <QDockWidget>
#include <QSet>

#include <map>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace journalview {

class JournalFilterBar;
class JournalModel;

// The journal window, a dock of the main window: a line with the journal's
// state, the filter bar, the table of events (newest first, loaded as it is
// scrolled) and the buttons "Подтвердить", "Экспорт фрагмента…" and
// "Экспорт в CSV"; a row's context menu exports a piece of video too. Its queries
// run on a reader of its own, so a slow database never holds up the window.
// Rows recorded since never move the rows in view while the operator is at
// them (scrolled down, a row selected or the pointer over the table): they
// come in above, counted on "Новых событий: N", which scrolls to them.
class JournalDock : public QDockWidget
{
    Q_OBJECT

public:
    JournalDock(journal::StoreConfig config, CameraNamer cameraNames, QWidget* parent = nullptr);
    ~JournalDock() override;

public slots:
    // The recorder's view of the store: why it cannot write the journal, or
    // empty when it can.
    void SetStoreProblem(const QString& problem);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The operator acknowledged this alarm; the program records it.
    void SignalAcknowledge(const journal::Event& event);
    // A row of a camera was double-clicked: its archive at the event's time.
    void SignalOpenArchive(int camera, qint64 timeMs);
    // "Экспорт фрагмента…" on a row of a camera: a piece of its recording
    // around the event's time, from the event's server ("host:port").
    void SignalExportClip(int camera, qint64 timeMs, const QString& server);

protected:
    // Opened, the journal shows what happened up to now at once.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* MakeButtons();
    void SetUpTable();
    void FitColumns();
    void UpdateStateLine();
    void UpdateAcknowledgeButton();
    void ExportClip(int row);
    void ShowRowMenu(const QPoint& at);
    int SelectedRow() const;
    void Acknowledge();
    void Export();
    void OnExportDone(const QString& path, int rows, const QString& error);
    void OnDoubleClicked(const QModelIndex& index);
    // Rows arriving above the rows in view: the view keeps what it shows
    // unless it follows the newest rows (at the top, nothing selected, the
    // pointer elsewhere).
    int AnchorRow() const;
    void RememberRowsInView(const QModelIndex& parent, int first, int last);
    void KeepRowsInView();
    void ShowNewRows();
    void UpdateNewRowsButton();
    std::map<int, QString> CameraNames(const journal::Filter& filter) const;

    CameraNamer m_cameraNames;
    journal::Reader* m_reader;
    JournalModel* m_model;
    QLabel* m_state;
    JournalFilterBar* m_filterBar;
    QTableView* m_table;
    QPushButton* m_acknowledge;
    QPushButton* m_export;
    QPushButton* m_exportClip;
    QPushButton* m_newRows;

    QString m_storeProblem;
    QString m_exportResult;
    bool m_exportFailed = false;
    QString m_exportFolder;
    QChar m_exportSeparator;
    // Alarms acknowledged here that the table does not show so yet.
    QSet<qint64> m_acknowledged;
    // What each column needs; the widths follow the table's width until
    // the operator sets one by hand.
    std::vector<ColumnFit> m_columnFits;
    bool m_fittingColumns = false;
    bool m_columnsByHand = false;
    // Rows being inserted above the rows in view: where the view stood, how
    // far to move it so that they stay, and how many go out of sight above.
    bool m_keepRows = false;
    int m_scrollBefore = 0;
    int m_rowsAbove = 0;
    int m_rowsOutOfSight = 0;
    // New rows above the view that the operator has not scrolled to yet.
    int m_unseenRows = 0;
};

} // namespace journalview
