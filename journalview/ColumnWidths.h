#pragma once

#include <vector>

namespace journalview {

// What a table column needs: at least `least` pixels, and `wanted` to show
// its usual text whole.
struct ColumnFit
{
    int least = 0;
    int wanted = 0;
};

// The widths of columns sharing `available` pixels: each gets its least;
// what is left goes to the columns in the order `spareOrder` names them (up
// to what each wants), and all that remains then to the column `rest` (the
// one whose texts run long). Narrower than the least widths together, the
// columns keep their least widths (the table scrolls).
std::vector<int> FitColumnWidths(int available, const std::vector<ColumnFit>& columns,
                                 const std::vector<int>& spareOrder, int rest);

} // namespace journalview
