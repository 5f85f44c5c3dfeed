#pragma once

#include "journal/JournalStore.h"

#include <QString>

#include <map>

namespace journal {

// Writes every row of the store matching the filter to a CSV file (see
// Reader::RequestExport) with fields separated by the separator,
// atomically. The number of rows, or -1 with *error.
int ExportCsv(Store& store, const QString& path, const Filter& filter, const std::map<int, QString>& cameraNames,
              QChar separator, QString* error);

} // namespace journal
