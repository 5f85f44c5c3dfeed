#pragma once

#include "journal/StoreSql.h"

#include <QSqlError>
#include <QString>

class QSqlDatabase;

namespace journal::detail {

enum class SchemaResult
{
    Ready,  // the schema is the program's own version
    Newer,  // a newer program made it: refused, left as it is
    Failed, // a statement failed (*failure says how)
};

// Creates the schema in an empty database, or brings an older one up to
// the current version step by step in place, in one transaction that other
// stations wait for.
SchemaResult EnsureSchema(QSqlDatabase& db, Backend backend, int currentVersion, QString* error, QSqlError* failure);

} // namespace journal::detail
