/*
 * Shares a table's width among its columns in two steps: spare pixels go out in a given order,
 * then the whole remainder goes to one column.
 */
#include "journalview/ColumnWidths.h"

#include <algorithm>

namespace journalview {

std::vector<int> FitColumnWidths(int available, const std::vector<ColumnFit>& columns,
                                 const std::vector<int>& spareOrder, int rest)
{
    std::vector<int> widths;
    int spare = available;
    for (const ColumnFit& column : columns) {
        widths.push_back(column.least);
        spare -= column.least;
    }
    const auto valid = [&widths](int column) { return column >= 0 && column < static_cast<int>(widths.size()); };
    // With 100 available, leasts 30 and 20 and wants 50 and 60, 50 are spare: column 0 takes 20,
    // column 1 the last 30.
    for (int column : spareOrder) {
        if (spare <= 0)
            break;
        if (!valid(column))
            continue;
        const ColumnFit& fit = columns[static_cast<std::size_t>(column)];
        const int more = std::min(spare, std::max(0, fit.wanted - widths[static_cast<std::size_t>(column)]));
        widths[static_cast<std::size_t>(column)] += more;
        spare -= more;
    }
    if (spare > 0 && valid(rest))
        widths[static_cast<std::size_t>(rest)] += spare;
    return widths;
}

} // namespace journalview
