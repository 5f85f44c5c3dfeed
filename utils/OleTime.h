#pragma once

#include <cstdint>
#include <string>

namespace utils {

// OLE dates: days since 1899-12-30 00:00 as a 64-bit real.
constexpr double kOleUnixEpoch = 25569.0; // 1970-01-01 00:00
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;
constexpr double kOleMillisecond = 1.0 / kMsPerDay; // 1.1574074074074074e-8 day
// The dates the program shows: the years 100 to 9999, as OLE dates go.
constexpr double kFirstShownOleDate = -657434.0;       // 0100-01-01 00:00
constexpr double kLastShownOleDate = 2958465.99999999; // 9999-12-31 23:59:59.999

struct OleDateParts
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Current UTC time, millisecond resolution.
double OleNow();

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
// The number of days of a month (1..12) of a year.
int DaysInMonth(std::int64_t year, int month);

double MsSince1970ToOle(std::int64_t ms);
// Rounded to the nearest millisecond.
std::int64_t OleToMsSince1970(double ole);

// Whether a time is a date the program shows: a number (not infinite) from
// kFirstShownOleDate to kLastShownOleDate. Other times cannot be true.
bool IsShownOleDate(double ole);

// Calendar fields of an OLE date, rounded to the nearest millisecond (held
// within the dates shown).
OleDateParts OleToParts(double ole);
double PartsToOle(const OleDateParts& parts);

// "dd.mm.yyyy hh:mm:ss".
std::string FormatOleTime(double ole);

} // namespace utils
