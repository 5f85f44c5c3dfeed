#pragma once

#include "video/ClipExportRun.h"

#include <QDialog>

class QComboBox;
class QDateTime;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Экспорт фрагмента": the start and end of a piece of a camera's
// recording (30 seconds either side of the moment it was opened at), the
// file and the format; "Экспортировать" runs the export (orlo-probe as a
// child process) with a progress bar, "Отмена" stops it, and the dialog
// says how it ended. Nothing is started while the range, the file or its
// folder is wrong: the dialog says what is. Several dialogs may export at
// once.
class ClipExportDialog : public QDialog
{
    Q_OBJECT

public:
    // evidenceFolder: where the file is proposed (made when missing).
    ClipExportDialog(clip_export::Source source, clip_export::ProbeSetup probe, QString evidenceFolder,
                     QWidget* parent = nullptr);
    ~ClipExportDialog() override;

    const clip_export::Source& Source() const { return m_source; }
    // The camera's coding is being learned: the dialog says so, and an
    // export as recorded waits for it (its file's suffix follows the coding).
    void AwaitCoding();
    // The coding learned (Unknown: it could not be): the proposed name
    // follows it, or the dialog says it is not known.
    void SetCoding(VideoCoding coding);
    // Whether an export runs.
    bool Exporting() const;

signals:
    // An export ended, with the text the dialog shows.
    void ExportFinished(const QString& text);

public slots:
    // What "Экспортировать" does.
    void Export();

protected:
    // Closing while an export runs stops the export; the dialog stays to
    // say so.
    void reject() override;

private:
    void MakeForm();
    void CloseOrCancel();
    void ChooseFile();
    // The file name follows the start and the format until it is edited;
    // an edited name keeps its name and gets the format's suffix.
    void ProposeFileName();
    void FormatChanged();
    // An edited name ending in .mp4 or .mkv gets the suffix of the coding
    // and format.
    void FollowSuffix();
    // Why the export cannot start, or empty.
    QString Problem(const QString& file) const;
    QString ChosenFile() const;
    clip_export::Format ChosenFormat() const;
    void ShowMessage(const QString& text, bool failure);
    void SetRunning(bool running);
    void OnProgress(qint64 pictures, qint64 doneMs, qint64 totalMs);
    void OnFinished(const clip_export::Outcome& outcome);

    clip_export::Source m_source;
    clip_export::ProbeSetup m_probe;
    QString m_folder;
    bool m_nameEdited = false;
    bool m_codingPending = false;
    clip_export::ProbeRun* m_run = nullptr;

    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_chooseFile = nullptr;
    QComboBox* m_format = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;
};
