/*
 * Lets the operator choose a range, a file and a format for a clip and runs the export in a child
 * process. Export checks the fields with Problem, copies them into a Request and starts a
 * ProbeRun, whose signals drive the bar, the message and the buttons. m_nameEdited decides whether
 * the file name is proposed anew or keeps the user's text. m_codingPending, set by AwaitCoding and
 * cleared by SetCoding, holds back an export as recorded.
 */
#include "ClipExportDialog.h"

#include "utils/OleTime.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

// The range proposed on either side of the moment the dialog opens at.
constexpr qint64 kHalfRangeMs = 30000;
// The progress bar's steps over the range.
constexpr int kProgressSteps = 1000;

const char kTimeFormat[] = "dd.MM.yyyy HH:mm:ss";

// The server's wall clock carries no zone: its times are held as UTC, so
// that no daylight-saving gap of this computer changes them.
QDateTime WallClock(double ole)
{
    return QDateTime::fromMSecsSinceEpoch(utils::OleToMsSince1970(ole), Qt::UTC);
}

// The inverse of WallClock; it relies on the edits holding UTC.
double Ole(const QDateTime& time)
{
    return utils::MsSince1970ToOle(time.toMSecsSinceEpoch());
}

QDateTimeEdit* MakeTimeEdit(QWidget* parent, const char* name, const QDateTime& time)
{
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    // With the default local time, dateTime() would denote another instant, and Ole would shift
    // the range by this computer's zone.
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QString::fromLatin1(kTimeFormat));
    edit->setDateTime(time);
    return edit;
}

} // namespace

ClipExportDialog::ClipExportDialog(clip_export::Source source, clip_export::ProbeSetup probe, QString evidenceFolder,
                                   QWidget* parent)
    : QDialog(parent), m_source(std::move(source)), m_probe(std::move(probe)), m_folder(std::move(evidenceFolder))
{
    setObjectName(QStringLiteral("ClipExportDialog"));
    setWindowTitle(tr("Экспорт фрагмента"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // MakeForm comes first: ProposeFileName reads the fields it makes, and SetRunning gives the
    // close button its text.
    MakeForm();
    ProposeFileName();
    SetRunning(false);
}

ClipExportDialog::~ClipExportDialog() = default;

void ClipExportDialog::MakeForm()
{
    auto* layout = new QVBoxLayout(this);
    auto* source = new QLabel(tr("Камера %1, сервер %2:%3")
                                  .arg(m_source.camera)
                                  .arg(QString::fromLocal8Bit(m_source.server.Address.c_str()))
                                  .arg(m_source.server.Port),
                              this);
    source->setObjectName(QStringLiteral("labelSource"));
    source->setTextFormat(Qt::PlainText);
    layout->addWidget(source);

    auto* form = new QFormLayout();
    const QDateTime moment = WallClock(m_source.time);
    // Opened at 12:00:10, the dialog proposes 11:59:40 to 12:00:40.
    m_start = MakeTimeEdit(this, "dateTimeEditStart", moment.addMSecs(-kHalfRangeMs));
    m_end = MakeTimeEdit(this, "dateTimeEditEnd", moment.addMSecs(kHalfRangeMs));
    form->addRow(tr("Начало"), m_start);
    form->addRow(tr("Конец"), m_end);

    auto* fileRow = new QHBoxLayout();
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("lineEditFile"));
    m_file->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
    m_chooseFile = new QPushButton(QStringLiteral("…"), this);
    m_chooseFile->setObjectName(QStringLiteral("pushButtonChooseFile"));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_chooseFile);
    form->addRow(tr("Файл"), fileRow);

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("comboBoxFormat"));
    // The format travels as the item's data, which ChosenFormat reads back, so the order and
    // wording of the items do not matter.
    m_format->addItem(tr("Исходное качество"), static_cast<int>(clip_export::Format::Original));
    m_format->addItem(tr("MP4 (H.264) для любого проигрывателя"), static_cast<int>(clip_export::Format::Mp4));
    form->addRow(tr("Формат"), m_format);
    layout->addLayout(form);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBarExport"));
    m_progress->setRange(0, kProgressSteps);
    layout->addWidget(m_progress);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("labelMessage"));
    // Paths and servers' words are data, never markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout();
    m_export = new QPushButton(tr("Экспортировать"), this);
    m_export->setObjectName(QStringLiteral("pushButtonExport"));
    m_export->setDefault(true);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("pushButtonClose"));
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_export, &QPushButton::clicked, this, &ClipExportDialog::Export);
    connect(m_close, &QPushButton::clicked, this, &ClipExportDialog::CloseOrCancel);
    connect(m_chooseFile, &QPushButton::clicked, this, &ClipExportDialog::ChooseFile);
    // textEdited is not emitted for setText, so a proposed name does not count as edited.
    // ChooseFile, which uses setText, sets the flag itself.
    connect(m_file, &QLineEdit::textEdited, this, [this] { m_nameEdited = true; });
    // Only the start is watched, because the proposed name does not contain the end.
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_nameEdited)
            ProposeFileName();
    });
    connect(m_format, qOverload<int>(&QComboBox::currentIndexChanged), this, &ClipExportDialog::FormatChanged);
}

bool ClipExportDialog::Exporting() const
{
    // A finished run stays in m_run until the next export replaces it, so a non-null pointer alone
    // does not mean one is active.
    return m_run && m_run->Running();
}

clip_export::Format ClipExportDialog::ChosenFormat() const
{
    return static_cast<clip_export::Format>(m_format->currentData().toInt());
}

void ClipExportDialog::ProposeFileName()
{
    const QString name = clip_export::FileName(m_source.camera, Ole(m_start->dateTime()),
                                               clip_export::Suffix(m_source.coding, ChosenFormat()));
    m_file->setText(QDir::toNativeSeparators(QDir(m_folder).filePath(name)));
}

void ClipExportDialog::FormatChanged()
{
    if (!m_nameEdited) {
        ProposeFileName();
        return;
    }
    FollowSuffix();
}

void ClipExportDialog::AwaitCoding()
{
    m_codingPending = true;
    ShowMessage(tr("Определяется кодирование видео камеры…"), false);
}

void ClipExportDialog::SetCoding(VideoCoding coding)
{
    // A coding is taken only as the answer to AwaitCoding; a call without one, or a second call,
    // changes nothing.
    if (!m_codingPending)
        return;
    m_codingPending = false;
    // The wait is over here too: an export as recorded may start, and m_source keeps the coding it
    // came with.
    if (coding == VideoCoding::Unknown) {
        ShowMessage(tr("Кодирование видео камеры не определено (камера не прислала кадр): "
                       "в исходном качестве файл JPEG-камеры будет в формате Matroska (.mkv)"),
                    true);
        return;
    }
    m_source.coding = coding;
    // An export already running holds its own copy of the request, so a new name in the field does
    // not redirect it.
    FormatChanged();
    // During an export the message tells of that run and must stay; otherwise this clears the
    // notice from AwaitCoding.
    if (!Exporting())
        ShowMessage(QString(), false);
}

void ClipExportDialog::FollowSuffix()
{
    const QString text = m_file->text().trimmed();
    const QString suffix = QFileInfo(text).suffix().toLower();
    if (suffix != QLatin1String("mp4") && suffix != QLatin1String("mkv"))
        return;
    // Only the letters after the dot are cut, since Suffix returns none: for a JPEG camera in
    // original quality "a.MP4" becomes "a.mkv". Names such as "clip" or "clip.avi" have returned
    // above unchanged.
    m_file->setText(text.left(text.size() - suffix.size()) + clip_export::Suffix(m_source.coding, ChosenFormat()));
}

void ClipExportDialog::ChooseFile()
{
    // Export asks about an existing file itself, since a name can also be typed; a confirmation
    // here would put the question twice.
    const QString chosen =
        QFileDialog::getSaveFileName(this, tr("Файл фрагмента"), ChosenFile(), tr("Видео (*.mp4 *.mkv)"), nullptr,
                                     QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    m_nameEdited = true;
    m_file->setText(QDir::toNativeSeparators(chosen));
}

QString ClipExportDialog::ChosenFile() const
{
    const QString text = QDir::fromNativeSeparators(m_file->text().trimmed());
    if (text.isEmpty())
        return QString();
    // A bare name lands in m_folder, while an absolute path ignores it. Empty text has to return
    // earlier, or it would resolve to the folder itself.
    return QDir::cleanPath(QDir(m_folder).absoluteFilePath(text));
}

QString ClipExportDialog::Problem(const QString& file) const
{
    // The first failing test gives the message. The tests are not free of side effects: they may
    // create the evidence folder and briefly write a file.
    if (m_end->dateTime() <= m_start->dateTime())
        return tr("Конец фрагмента должен быть позже начала");
    if (file.isEmpty() || QFileInfo(file).isDir())
        return tr("Укажите файл фрагмента");
    const QString folder = QFileInfo(file).absolutePath();
    // The evidence folder is made on its first use, as snapshots make it.
    if (QDir::cleanPath(folder) == QDir::cleanPath(m_folder))
        QDir().mkpath(folder);
    // Only the evidence folder is created, so a mistyped path elsewhere is reported instead of
    // becoming a new folder.
    if (!QFileInfo(folder).isDir())
        return tr("Папка %1 не существует").arg(QDir::toNativeSeparators(folder));
    // Creating a file proves what permission bits may not show, a read-only mount for example.
    // QTemporaryFile removes it again when this method returns.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".loktara-write-XXXXXX")));
    if (!probe.open())
        return tr("Нет права записи в папку %1").arg(QDir::toNativeSeparators(folder));
    // An MP4 export need not wait, because its suffix is the same for every coding.
    if (m_codingPending && ChosenFormat() == clip_export::Format::Original)
        return tr("Кодирование видео камеры ещё определяется: имя файла зависит от него");
    if (!QFileInfo(m_probe.program).isExecutable())
        return tr("Не найдена программа экспорта %1").arg(QDir::toNativeSeparators(m_probe.program));
    return QString();
}

void ClipExportDialog::Export()
{
    // The slot is public, so a call can arrive although the button is disabled.
    if (Exporting())
        return;
    const QString file = ChosenFile();
    const QString problem = Problem(file);
    if (!problem.isEmpty()) {
        ShowMessage(problem, true);
        return;
    }
    if (QFileInfo::exists(file)) {
        const auto answer = QMessageBox::question(
            this, windowTitle(), tr("Файл %1 уже есть. Заменить его?").arg(QDir::toNativeSeparators(file)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    clip_export::Request request;
    request.source = m_source;
    request.from = Ole(m_start->dateTime());
    request.to = Ole(m_end->dateTime());
    request.format = ChosenFormat();
    request.file = file;
    // Deleted later rather than now: a listener to ExportFinished may call Export while the old
    // run is still inside its Finished signal.
    if (m_run)
        m_run->deleteLater();
    m_run = new clip_export::ProbeRun(m_probe, request, this);
    connect(m_run, &clip_export::ProbeRun::Progress, this, &ClipExportDialog::OnProgress);
    connect(m_run, &clip_export::ProbeRun::Finished, this, &ClipExportDialog::OnFinished);
    m_progress->setValue(0);
    m_progress->setFormat(tr("Подключение…"));
    ShowMessage(tr("Экспорт в %1").arg(QDir::toNativeSeparators(file)), false);
    // Comes before Start, which may report a failed launch from within; OnFinished must have the
    // last word on the state of the form.
    SetRunning(true);
    m_run->Start();
}

void ClipExportDialog::OnProgress(qint64 pictures, qint64 doneMs, qint64 totalMs)
{
    // With 15000 of 60000 ms done the bar stands at 250 of 1000 steps. Progress past the end is
    // capped, and a total of 0 gives 0 instead of a division by zero.
    const qint64 share = totalMs > 0 ? std::min<qint64>(doneMs * kProgressSteps / totalMs, kProgressSteps) : 0;
    m_progress->setValue(static_cast<int>(share));
    // arg() replaces only %1; %p is left for QProgressBar, which puts the percentage there.
    m_progress->setFormat(tr("Кадров: %1 — %p%").arg(pictures));
}

void ClipExportDialog::OnFinished(const clip_export::Outcome& outcome)
{
    // m_run is still the run that ended, because Export does not replace one that is running.
    const clip_export::Request& request = m_run->GetRequest();
    const QString text = clip_export::OutcomeText(outcome, request);
    // Every outcome but Saved is shown in red, a cancelled export included.
    ShowMessage(text, outcome.kind != clip_export::Outcome::Kind::Saved);
    // The form is released before the signal, so a listener finds the dialog ready for another
    // export.
    SetRunning(false);
    emit ExportFinished(text);
}

void ClipExportDialog::ShowMessage(const QString& text, bool failure)
{
    m_message->setText(text);
    m_message->setStyleSheet(failure ? QStringLiteral("QLabel { color: #c00000; }") : QString());
}

void ClipExportDialog::SetRunning(bool running)
{
    m_start->setEnabled(!running);
    m_end->setEnabled(!running);
    m_file->setEnabled(!running);
    m_chooseFile->setEnabled(!running);
    m_format->setEnabled(!running);
    m_export->setEnabled(!running);
    m_progress->setVisible(running);
    // This button stays enabled during a run, when CloseOrCancel makes it stop the export.
    m_close->setText(running ? tr("Отмена") : tr("Закрыть"));
}

void ClipExportDialog::CloseOrCancel()
{
    if (Exporting()) {
        // Cancel only asks the child to stop; the form stays locked until Finished arrives.
        m_run->Cancel();
        ShowMessage(tr("Экспорт останавливается…"), false);
        return;
    }
    // The base class is named on purpose: the virtual reject() leads back here and would recurse
    // without end.
    QDialog::reject();
}

void ClipExportDialog::reject()
{
    // QDialog sends Escape and the title bar's close button through reject(), so they act as the
    // close button does.
    CloseOrCancel();
}
