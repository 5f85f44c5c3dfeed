#pragma once

// Helpers of the journal's store around Qt SQL: running bound statements,
// transactions, and errors in the operator's words.

#include <QString>
#include <QVariant>

#include <initializer_list>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace journal::detail {

enum class Backend
{
    Sqlite,
    Postgresql
};

// A text value as it is stored: never NULL (an empty text is ''), without
// the zero characters PostgreSQL cannot hold, cut to maxLength characters.
QVariant StoredText(const QString& text, int maxLength = -1);

// The longest text and plate stored. PostgreSQL's index rows hold about
// 2.7 kB, and the unique key indexes both.
constexpr int kMaxTextLength = 1024;
constexpr int kMaxPlateLength = 64;

// The first line of the driver's message (libpq's "connection refused",
// "password authentication failed" …), never a password.
QString OperatorError(const QSqlError& error);

// SQLite's primary result code of a failure, 0 when there is none.
int SqliteCode(const QSqlError& error);
// A file that is not a database, is corrupt, or stayed locked past the busy
// timeout.
bool IsSqliteFileDamage(int code);

// Prepares and runs a statement with its values bound in order (one
// without values runs unprepared). On failure *error holds the operator's text and *failure
// the driver's error (either may be null).
bool Run(QSqlQuery& query, const QString& sql, std::initializer_list<QVariant> values, QString* error,
         QSqlError* failure = nullptr);
// Runs a prepared statement with its values bound in order.
bool RunPrepared(QSqlQuery& query, std::initializer_list<QVariant> values, QString* error,
                 QSqlError* failure = nullptr);
// Same, the values in a list.
bool RunPrepared(QSqlQuery& query, const QVariantList& values, QString* error, QSqlError* failure = nullptr);

// A write transaction: SQLite takes the write lock at once (BEGIN
// IMMEDIATE), so that a check and the insert it allows are atomic.
bool Begin(QSqlDatabase& db, Backend backend, QString* error, QSqlError* failure = nullptr);
bool Commit(QSqlDatabase& db, QString* error, QSqlError* failure = nullptr);
void Rollback(QSqlDatabase& db);

} // namespace journal::detail
