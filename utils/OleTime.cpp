/*
 * Converts between OLE dates (days as a double), milliseconds since 1970 and calendar parts.
 * Millisecond counts are the middle form: OleToParts and PartsToOle both pass through whole
 * milliseconds and whole days, with CivilFromDays and DaysFromCivil handling the calendar. No time
 * zone is applied, so a time comes out in the zone it went in.
 */
#include "OleTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace utils {

namespace {

constexpr std::int64_t kMsPerDayInt = static_cast<std::int64_t>(kMsPerDay);

void CivilFromDays(std::int64_t z, int& year, int& month, int& day);

} // namespace

// H. Hinnant's algorithm.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the year. 1970-01-01 thus becomes year 1969, era 4, yoe 369, doy 306, and
    // 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int DaysInMonth(std::int64_t year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month must be 1..12, as it indexes the table.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

namespace {

void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // The year was counted from March, so January and February get one added back.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

} // namespace

double OleNow()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return MsSince1970ToOle(ms);
}

double MsSince1970ToOle(std::int64_t ms)
{
    return static_cast<double>(ms) / kMsPerDay + kOleUnixEpoch;
}

std::int64_t OleToMsSince1970(double ole)
{
    if (!std::isfinite(ole))
        return 0;
    // Keep the conversion defined for absurd values (about +-285 000 years).
    const double ms = (ole - kOleUnixEpoch) * kMsPerDay;
    constexpr double kLimit = 9.0e15;
    return std::llround(std::clamp(ms, -kLimit, kLimit));
}

bool IsShownOleDate(double ole)
{
    return std::isfinite(ole) && ole >= kFirstShownOleDate && ole <= kLastShownOleDate;
}

OleDateParts OleToParts(double ole)
{
    // A finite date outside the shown range gives its nearest end, not an error.
    const std::int64_t ms =
        OleToMsSince1970(std::isfinite(ole) ? std::clamp(ole, kFirstShownOleDate, kLastShownOleDate) : 0.0);
    std::int64_t days = ms / kMsPerDayInt;
    std::int64_t rest = ms % kMsPerDayInt;
    // The remainder can be negative before 1970: -1 ms gives days 0 and rest -1, corrected to day
    // -1 and 86399999, which is 31.12.1969 23:59:59.999.
    if (rest < 0) {
        rest += kMsPerDayInt;
        --days;
    }
    OleDateParts p;
    CivilFromDays(days, p.year, p.month, p.day);
    p.hour = static_cast<int>(rest / 3600000);
    p.minute = static_cast<int>(rest / 60000 % 60);
    p.second = static_cast<int>(rest / 1000 % 60);
    p.millisecond = static_cast<int>(rest % 1000);
    return p;
}

double PartsToOle(const OleDateParts& p)
{
    // The parts are not checked: hour 24 simply runs on into the next day.
    const std::int64_t days = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day));
    const std::int64_t ms = days * kMsPerDayInt + std::int64_t(p.hour) * 3600000 + std::int64_t(p.minute) * 60000 +
                            std::int64_t(p.second) * 1000 + p.millisecond;
    return MsSince1970ToOle(ms);
}

std::string FormatOleTime(double ole)
{
    const OleDateParts p = OleToParts(ole);
    char text[64];
    std::snprintf(text, sizeof text, "%.2i.%.2i.%.4i %.2i:%.2i:%.2i", p.day, p.month, p.year, p.hour, p.minute,
                  p.second);
    return text;
}

} // namespace utils
