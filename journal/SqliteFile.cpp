/*
 * Gives SQLite connections a Unicode lower-casing function and sets a damaged database file aside
 * under a free name. Registration needs an open connection; moving needs the file closed.
 */
#include "journal/SqliteFile.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace journal::detail {

namespace {

// SQLite's own lower() folds only ASCII, so Cyrillic goes through Qt. Lengths are in bytes, two
// per UTF-16 unit: "А123" is 8.
void JournalLower(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* utf16 = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
    const int bytes = sqlite3_value_bytes16(argv[0]);
    const QString lower = QString::fromUtf16(utf16, bytes / 2).toLower();
    // SQLITE_TRANSIENT makes SQLite copy the text before the local string dies.
    sqlite3_result_text16(context, lower.utf16(), lower.size() * 2, SQLITE_TRANSIENT);
}

const char* const kCompanionSuffixes[] = {"-wal", "-shm"};

bool NameTaken(const QString& path)
{
    if (QFile::exists(path))
        return true;
    for (const char* suffix : kCompanionSuffixes) {
        if (QFile::exists(path + QLatin1String(suffix)))
            return true;
    }
    return false;
}

} // namespace

bool RegisterSqliteFunctions(QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    // The variant holds the pointer itself, so constData() points to a pointer.
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection)
        return false;
    return sqlite3_create_function_v2(connection, "journal_lower", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                      &JournalLower, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString MoveAside(const QString& path)
{
    QString target = path + QLatin1String(".damaged");
    // Tries .damaged, then .damaged.2, .damaged.3 and so on.
    for (int n = 2; NameTaken(target); ++n)
        target = path + QLatin1String(".damaged.") + QString::number(n);
    if (!QFile::rename(path, target))
        return QString();
    for (const char* suffix : kCompanionSuffixes) {
        const QString companion = path + QLatin1String(suffix);
        // A leftover -wal must not stay beside the new database, which would take it for its own.
        if (QFile::exists(companion) && !QFile::rename(companion, target + QLatin1String(suffix)))
            QFile::remove(companion);
    }
    return target;
}

} // namespace journal::detail
