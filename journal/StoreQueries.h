#pragma once

// The journal's SELECT statements, built from a filter with every value
// bound, and the rows they read.

#include "journal/JournalStore.h"
#include "journal/StoreSql.h"

#include <QString>
#include <QVariantList>

#include <optional>

class QSqlQuery;

namespace journal::detail {

struct BoundSql
{
    QString sql;
    QVariantList values;
};

// The columns a page reads, in the order ReadEvent takes them.
extern const char* const kEventColumns;

// The newest rows matching the filter, older than `after` when given.
// textCondition is the store's own test that the event's text holds one
// bound value, whatever the case of either.
BoundSql PageQuery(const Filter& filter, const std::optional<PageCursor>& after, int limit,
                   const QString& textCondition);

// The range of folded plate keys starting with a part: [low, high).
struct KeyRange
{
    QString low;
    QString high;
};
std::optional<KeyRange> PlateKeyRange(const QString& part);

// Every suffix of a folded key, the key itself first.
QStringList KeySuffixes(const QString& key);

// plate_keys is ordered by bucket first: the rows of this many consecutive
// event ids share one. A batch of new events then changes the few pages of
// the newest bucket instead of pages all over one index of every plate
// (each page changed is written out at every commit); a part is looked up
// as a prefix range in each bucket.
constexpr qint64 kPlateKeyBucketEvents = 16384;
qint64 PlateKeyBucket(qint64 eventId);

Event ReadEvent(const QSqlQuery& query);

} // namespace journal::detail
