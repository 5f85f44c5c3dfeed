#pragma once

#include <QLoggingCategory>

namespace journal {

// "loktara.journal": what the journal could not store or keep.
Q_DECLARE_LOGGING_CATEGORY(lcJournal)

} // namespace journal
