#pragma once

// What only the SQLite journal file needs: the text folding function its
// queries call, and keeping a damaged file aside.

#include <QString>

class QSqlDatabase;

namespace journal::detail {

// Makes journal_lower(text) (the text in small letters, Cyrillic included,
// which SQLite's own lower() leaves as it is) known to the connection.
bool RegisterSqliteFunctions(QSqlDatabase& db);

// Moves the file, with its -wal and -shm files, to "<path>.damaged", or
// "<path>.damaged.2", ".3" … when that name is taken. The new path, empty
// when the file could not be moved.
QString MoveAside(const QString& path);

} // namespace journal::detail
