#pragma once

// Which items of a server's protocol log to read back.

// The items numbered first .. end - 1 (none when end <= first).
struct ProtocolSpan
{
    long long first = 0;
    long long end = 0;
};

// A log holding `count` items numbered from `start`: the items from
// `fromItem` on, at most `maxItems` of them (the newest when there are
// more). A fromItem beyond the item after the last means that the server's
// numbering started again: the whole log is read then.
ProtocolSpan ProtocolItemsToRead(long long start, long long count, long long fromItem, int maxItems);
