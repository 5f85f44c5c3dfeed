/*
 * Runs journal queries on a worker thread and returns their results as signals. A request is
 * posted to the Worker, which opens the store if needed and reads a page or writes an export; the
 * result is posted back to the Reader, which emits it on its own thread. The posted calls carry
 * copies of their arguments, so a caller's filter may change or go away meanwhile. Requests share
 * one event queue, so a page asked for during an export waits for it.
 */
#include "journal/JournalReader.h"

#include "journal/JournalCsv.h"

#include <QThread>

#include <atomic>

namespace journal {

namespace {

QString NextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("journal-reader-%1").arg(++counter);
}

} // namespace

// Lives on the reader's thread: its store is opened, used and closed there.
class Reader::Worker : public QObject
{
public:
    // Runs on the thread that makes the Reader, so it only constructs the store; opening is left
    // to EnsureOpen on the worker's thread.
    explicit Worker(StoreConfig config) : m_store(std::move(config), NextConnectionName()) {}

    EventList Page(const Filter& filter, const std::optional<PageCursor>& after, int limit, QString* error);
    int Export(const QString& path, const Filter& filter, const std::map<int, QString>& cameraNames, QChar separator,
               QString* error);

private:
    bool EnsureOpen(QString* error);

    Store m_store;
};

bool Reader::Worker::EnsureOpen(QString* error)
{
    return m_store.IsOpen() || m_store.Open(error);
}

EventList Reader::Worker::Page(const Filter& filter, const std::optional<PageCursor>& after, int limit, QString* error)
{
    if (!EnsureOpen(error))
        return {};
    // A failure that leaves the store unusable closes it: the next request
    // opens it again.
    return m_store.Page(filter, after, limit, error);
}

int Reader::Worker::Export(const QString& path, const Filter& filter, const std::map<int, QString>& cameraNames,
                           QChar separator, QString* error)
{
    if (!EnsureOpen(error))
        return -1;
    return ExportCsv(m_store, path, filter, cameraNames, separator, error);
}

Reader::Reader(StoreConfig config, QObject* parent)
    : QObject(parent), m_thread(new QThread), m_worker(new Worker(std::move(config)))
{
    qRegisterMetaType<journal::EventList>("journal::EventList");
    m_thread->setObjectName(QStringLiteral("journal-reader"));
    // The worker is made without a parent because Qt does not move an object that has one.
    m_worker->moveToThread(m_thread);
    // Deletes the worker on its own thread as that thread ends, so the store is destroyed where it
    // was used.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

Reader::~Reader()
{
    m_thread->quit();
    // Waits out a query already running, however long it takes. That call still posts its answer
    // to this object, which must therefore outlive it.
    m_thread->wait();
    delete m_thread;
}

void Reader::RequestPage(int request, const Filter& filter, const std::optional<PageCursor>& after, int limit)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, worker = m_worker, request, filter, after, limit] {
            QString error;
            EventList rows = worker->Page(filter, after, limit, &error);
            // Back on the reader's own thread; dropped with the reader.
            QMetaObject::invokeMethod(
                this, [this, request, rows = std::move(rows), error] { emit PageReady(request, rows, error); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void Reader::RequestExport(const QString& path, const Filter& filter, const std::map<int, QString>& cameraNames,
                           QChar separator)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, worker = m_worker, path, filter, cameraNames, separator] {
            QString error;
            const int rows = worker->Export(path, filter, cameraNames, separator, &error);
            QMetaObject::invokeMethod(
                this, [this, path, rows, error] { emit ExportDone(path, rows, error); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace journal
