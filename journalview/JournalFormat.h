#pragma once

#include "journal/JournalEvent.h"

#include <QString>

#include <functional>
#include <vector>

namespace journalview {

// The program's name of a camera by its number; empty when it has none.
using CameraNamer = std::function<QString(int camera)>;

// A text from the journal as one line of plain text: control characters
// (line breaks, tabs, escapes) become spaces. Never interpreted as markup.
QString PlainLine(const QString& text);

// A journal time (wall-clock milliseconds taken as they stand) as
// dd.MM.yyyy HH:mm:ss, and the short form dd.MM HH:mm:ss.
QString TimeText(qint64 timeMs);
QString ShortTimeText(qint64 timeMs);

// "5 — Коридор", "5" without a name, empty for a server's own events.
QString CameraText(int camera, const QString& name);
// The plate when there is one, else the text (in the user's language when
// it is one the program records; a server's text of tagged fields by its
// text field).
QString EventText(const journal::Event& event);
// "<station>, dd.MM HH:mm:ss" for an acknowledged event, else empty.
QString AcknowledgedText(const journal::Event& event);

// An event the operator may still acknowledge: a motion alarm nobody has.
bool IsAcknowledgeable(const journal::Event& event);

// Reads a camera list such as "1-8, 12" (commas, semicolons or spaces between
// entries, a dash inside a range): the numbers, sorted, each once. False with
// the first entry that is not a camera number or a range of them in
// *badEntry. An empty line gives an empty list (every camera).
bool ParseCameraList(const QString& line, std::vector<int>* cameras, QString* badEntry);

} // namespace journalview
