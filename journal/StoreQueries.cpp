/*
 * Builds the journal's page query from a filter and turns result rows back into events. PageQuery
 * appends each condition together with its values, so the order of the value list is what ties a
 * value to its placeholder. A plate part becomes a key range that is searched bucket by bucket in
 * plate_keys; it finds a plate by any part because KeySuffixes supplies a row for each suffix of
 * the plate's key. ReadEvent relies on the column order selected here.
 */
#include "journal/StoreQueries.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVector>

namespace journal::detail {

const char* const kEventColumns = "id, time_ms, server, camera, kind, text, plate, station, ack_by, ack_at";

namespace {

QString Placeholders(std::size_t count)
{
    QStringList marks;
    for (std::size_t i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1String(", "));
}

} // namespace

// A part whose folded key is empty gives no range, and PageQuery then adds no plate condition at
// all.
std::optional<KeyRange> PlateKeyRange(const QString& part)
{
    const QString low = PlateKey(part);
    if (low.isEmpty())
        return std::nullopt;
    // The keys starting with `low` are those below `low` with its last
    // character one higher. Keys hold letters and digits only, so the last
    // character is never the highest there is.
    QVector<uint> codePoints = low.toUcs4();
    uint& last = codePoints.last();
    // Code points are stepped, not UTF-16 units, and the step jumps over the surrogates D800 to
    // DFFF, which are no characters. A low of AB1 gives a high of AB2, so AB1 and AB1777 match
    // while AB2 does not.
    last = last == 0xD7FF ? 0xE000 : last + 1;
    return KeyRange{low, QString::fromUcs4(codePoints.constData(), codePoints.size())};
}

QStringList KeySuffixes(const QString& key)
{
    QStringList suffixes;
    for (int i = 0; i < key.size(); ++i) {
        // A suffix starting at a low surrogate would begin with half a character. The key 123
        // gives 123, 23 and 3.
        if (!key.at(i).isLowSurrogate())
            suffixes << key.mid(i);
    }
    return suffixes;
}

// Whole division: ids up to 16383 fall in bucket 0, and 16384 opens bucket 1. The SQL in PageQuery
// and in the schema migration divides the same way and must stay in step with this.
qint64 PlateKeyBucket(qint64 eventId)
{
    return eventId / kPlateKeyBucketEvents;
}

BoundSql PageQuery(const Filter& filter, const std::optional<PageCursor>& after, int limit,
                   const QString& textCondition)
{
    QStringList conditions;
    QVariantList values;
    // Zero means no bound on that side; both bounds are inclusive.
    if (filter.fromMs != 0) {
        conditions << QStringLiteral("time_ms >= ?");
        values << filter.fromMs;
    }
    if (filter.toMs != 0) {
        conditions << QStringLiteral("time_ms <= ?");
        values << filter.toMs;
    }
    // An empty list means no restriction. It must not reach the SQL, since PostgreSQL rejects an
    // empty IN ().
    if (!filter.cameras.empty()) {
        conditions << QStringLiteral("camera IN (%1)").arg(Placeholders(filter.cameras.size()));
        for (const int camera : filter.cameras)
            values << camera;
    }
    if (!filter.kinds.empty()) {
        conditions << QStringLiteral("kind IN (%1)").arg(Placeholders(filter.kinds.size()));
        for (const EventKind kind : filter.kinds)
            values << static_cast<int>(kind);
    }
    // With event ids from 20000 to 50000 the recursion yields buckets 1, 2 and 3. In an empty
    // table min(id) is NULL, the recursion stops at once and the join finds nothing.
    if (const std::optional<KeyRange> range = PlateKeyRange(filter.plate)) {
        // The buckets from the oldest event's to the newest's, each searched
        // through the index.
        conditions << QStringLiteral(
            "id IN (WITH RECURSIVE buckets (bucket) AS (SELECT (SELECT min(id) FROM events) / ? "
            "UNION ALL SELECT bucket + 1 FROM buckets WHERE bucket < (SELECT max(id) FROM events) / ?) "
            "SELECT plate_keys.event_id FROM buckets JOIN plate_keys ON plate_keys.bucket = buckets.bucket "
            "WHERE plate_keys.key >= ? AND plate_keys.key < ?)");
        values << kPlateKeyBucketEvents << kPlateKeyBucketEvents << range->low << range->high;
    }
    if (!filter.text.isEmpty()) {
        conditions << textCondition;
        values << StoredText(filter.text);
    }
    if (after) {
        // The id breaks ties between events of the same millisecond, in step with the ORDER BY.
        // After the cursor (5000, 7) the row (5000, 6) still comes, but (5000, 8) does not.
        conditions << QStringLiteral("(time_ms, id) < (?, ?)");
        values << after->timeMs << after->id;
    }
    QString sql = QStringLiteral("SELECT %1 FROM events").arg(QLatin1String(kEventColumns));
    if (!conditions.isEmpty())
        sql += QLatin1String(" WHERE ") + conditions.join(QLatin1String(" AND "));
    sql += QLatin1String(" ORDER BY time_ms DESC, id DESC LIMIT ?");
    values << limit;
    return {sql, values};
}

// The query must already stand on a row. The positions follow kEventColumns, so a column added or
// moved there has to change here too.
Event ReadEvent(const QSqlQuery& query)
{
    Event event;
    event.id = query.value(0).toLongLong();
    event.timeMs = query.value(1).toLongLong();
    event.server = query.value(2).toString();
    event.camera = query.value(3).toInt();
    event.kind = static_cast<EventKind>(query.value(4).toInt());
    event.text = query.value(5).toString();
    event.plate = query.value(6).toString();
    event.station = query.value(7).toString();
    event.ackBy = query.value(8).toString();
    event.ackAtMs = query.value(9).toLongLong();
    return event;
}

} // namespace journal::detail
