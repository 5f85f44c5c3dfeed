/*
 * Runs SQL for the journal's store and reports failures in one way: the driver's error goes to
 * failure and a short readable line to error. Run prepares and binds when there are values and
 * otherwise executes the text directly; RunPrepared can be called repeatedly on one prepared
 * query. Begin, Commit and Rollback frame a transaction with plain SQL on the same connection.
 * StoredText prepares text before it is bound.
 */
#include "journal/StoreSql.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace journal::detail {

namespace {

// SQLite's primary result codes.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

void Fail(const QSqlError& driverError, QString* error, QSqlError* failure)
{
    if (error)
        *error = OperatorError(driverError);
    if (failure)
        *failure = driverError;
}

} // namespace

// Zero characters go first, so they do not count towards the length, which is in UTF-16 units. A
// negative maxLength means no cut. With a limit of 64, a text whose 64th unit is a high surrogate
// is cut to 63.
QVariant StoredText(const QString& text, int maxLength)
{
    QString stored = text;
    stored.remove(QChar(u'\0'));
    if (maxLength >= 0 && stored.size() > maxLength) {
        // Never cut a surrogate pair in two.
        int length = maxLength;
        if (length > 0 && stored.at(length - 1).isHighSurrogate())
            --length;
        stored.truncate(length);
    }
    // Qt binds a null QString as NULL, which the NOT NULL text columns would refuse.
    if (stored.isNull())
        stored = QLatin1String("");
    return QVariant(stored);
}

QString OperatorError(const QSqlError& error)
{
    // The database's own message is preferred, then the driver's, then a fixed text, so the result
    // is not empty.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QCoreApplication::translate("StoreSql", "неизвестная ошибка базы данных");
    const int lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd > 0)
        text.truncate(lineEnd);
    return text.trimmed();
}

int SqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // Extended codes keep the primary code in their low byte: 517 gives 5.
    return ok ? (code & 0xff) : 0;
}

bool IsSqliteFileDamage(int code)
{
    return code == kSqliteNotADatabase || code == kSqliteCorrupt || code == kSqliteBusy || code == kSqliteLocked;
}

bool Run(QSqlQuery& query, const QString& sql, std::initializer_list<QVariant> values, QString* error,
         QSqlError* failure)
{
    // A statement without values runs as it is: PostgreSQL prepares no
    // schema statements.
    if (values.size() == 0) {
        if (!query.exec(sql)) {
            Fail(query.lastError(), error, failure);
            return false;
        }
        return true;
    }
    if (!query.prepare(sql)) {
        Fail(query.lastError(), error, failure);
        return false;
    }
    return RunPrepared(query, values, error, failure);
}

// Values are bound by position from 0, so their order must match the placeholders. Binding again
// replaces the former values, which lets one prepared query serve many rows. After a SELECT the
// caller still has to call next() to reach the first row.
bool RunPrepared(QSqlQuery& query, std::initializer_list<QVariant> values, QString* error, QSqlError* failure)
{
    int position = 0;
    for (const QVariant& value : values)
        query.bindValue(position++, value);
    if (!query.exec()) {
        Fail(query.lastError(), error, failure);
        return false;
    }
    return true;
}

bool RunPrepared(QSqlQuery& query, const QVariantList& values, QString* error, QSqlError* failure)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        Fail(query.lastError(), error, failure);
        return false;
    }
    return true;
}

// QSqlDatabase::transaction() offers no way to ask for IMMEDIATE, so the transaction is opened,
// and later ended, with SQL text.
bool Begin(QSqlDatabase& db, Backend backend, QString* error, QSqlError* failure)
{
    QSqlQuery query(db);
    const QString sql = backend == Backend::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    if (!query.exec(sql)) {
        Fail(query.lastError(), error, failure);
        return false;
    }
    return true;
}

bool Commit(QSqlDatabase& db, QString* error, QSqlError* failure)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("COMMIT"))) {
        Fail(query.lastError(), error, failure);
        // SQLite can leave the transaction open when COMMIT fails, for example when busy, and the
        // next BEGIN would then be refused. The error is taken before the rollback.
        Rollback(db);
        return false;
    }
    return true;
}

// The result is ignored, as the transaction may already be over or the connection gone. A query of
// its own leaves the caller's query and its last error untouched.
void Rollback(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("ROLLBACK"));
}

} // namespace journal::detail
