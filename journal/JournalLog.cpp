/*
 * Defines the logging category under which the journal's messages are written.
 */
#include "journal/JournalLog.h"

namespace journal {

Q_LOGGING_CATEGORY(lcJournal, "loktara.journal")

} // namespace journal
