/*
 * Picks the log items to read: start 100, count 50, fromItem 120 and maxItems 10 give first 140,
 * end 150.
 */
#include "ProtocolItems.h"

#include <algorithm>

ProtocolSpan ProtocolItemsToRead(long long start, long long count, long long fromItem, int maxItems)
{
    ProtocolSpan span;
    if (count <= 0 || maxItems <= 0)
        return span;
    span.end = start + count;
    span.first = fromItem > span.end ? start : std::max(start, fromItem);
    span.first = std::max(span.first, span.end - maxItems);
    return span;
}
