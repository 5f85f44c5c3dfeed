#pragma once

#include <QString>

#include <QtGlobal>

namespace journal {

// What happened. The numbers are stored in the journal's databases: never
// renumber, only add.
enum class EventKind : int
{
    MotionBegins = 1,       // a camera's motion detector raised an alarm
    MotionEnds = 2,         // and the alarm ended
    Plate = 3,              // a licence plate was recognised
    Other = 4,              // any other event of a server's protocol
    ServerConnected = 5,    // a server's connection came up
    ServerDisconnected = 6, // and went down (the text says why)
    LoginRefused = 7,       // a server refused the password
    PicturesStop = 8,       // a camera stopped sending pictures
    PicturesResume = 9,     // and sent one again
};

constexpr int kFirstKind = 1;
constexpr int kLastKind = 9;

// The kind as the journal window shows it, in the user's language.
QString KindText(EventKind kind);
// The kind as the CSV export writes it: in Russian, as the export's column
// names, whatever the user's language.
QString KindExportText(EventKind kind);

// An event's text as the journal window shows it. The program records its
// own texts in Russian, each marked where it is written with
// QT_TRANSLATE_NOOP("JournalEvent", "…"), and they are shown in the user's
// language; any other text (a server's own) is shown as stored.
QString ShownText(const QString& stored);

// A server's protocol event text is made of tagged fields (a type, a 0-based
// camera index, a time and a text: <W>1</W><C>0</C><S>door opened</S>); the
// journal keeps it whole, as it came. IsTaggedText says whether a stored
// text is one; ReadableText gives what it says to a reader: its text field
// when it has one, else the stored text as it stands (any other text too).
bool IsTaggedText(const QString& stored);
QString ReadableText(const QString& stored);

// Events whose time is the station's own clock when it noticed them (state
// changes seen by the status tick) rather than a time the server gave: two
// stations notice them a moment apart, so they are matched within a few
// seconds instead of exactly.
bool IsObservedKind(EventKind kind);

// One event of the journal.
struct Event
{
    qint64 id = 0;     // the store's row number; 0 before it is stored
    qint64 timeMs = 0; // wall-clock time in milliseconds since 1970-01-01,
                       // local time taken as it stands (no time zone), as
                       // the servers' event times and the archive's OLE dates
    QString server;    // "host:port" as the settings name the server
    int camera = 0;    // camera number (1-based); 0 for a server's own events
    EventKind kind = EventKind::Other;
    QString text;    // the event's text as data (never markup)
    QString plate;   // the recognised plate as the server sent it
    QString station; // the station that recorded it
    QString ackBy;   // the station that acknowledged it; empty when not
    qint64 ackAtMs = 0;
    // For an event read back from a server's protocol: its item number
    // there (the journal remembers how far each server's protocol was
    // read); -1 for an event learnt any other way.
    qint64 protocolItem = -1;
};

// The key a plate is found by: the twelve Cyrillic capitals that look like
// Latin letters (А В Е К М Н О Р С Т У Х) and their small forms become those
// Latin capitals, every other letter its capital form, digits stay, and
// spaces, separators and every other sign are left out. "а 123-вс 77" and
// "A123BC77" both give "A123BC77".
QString PlateKey(const QString& text);

// OLE dates (days since 1899-12-30, no time zone) and journal times.
qint64 OleDateToMs(double oleDate);
double MsToOleDate(qint64 ms);

// The station's clock now as a journal time (local time taken as it stands).
qint64 NowMs();

} // namespace journal
