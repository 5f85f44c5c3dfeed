#include "XmlValues.h"

#include "platform/DataProtection.h"

#include <tinyxml.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <optional>

namespace xml_values {

namespace {

// Switches the calling thread to the C numeric conventions for its lifetime,
// so that reals are written and read with '.' whatever the user's locale.
class CNumericLocale
{
public:
    CNumericLocale()
    {
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        m_previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    }
    ~CNumericLocale()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t m_previous;
};

// The white space %d skips in the C locale.
bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool ScanReal(const char* text, double& out)
{
    if (!text)
        return false;
    CNumericLocale locale;
    return std::sscanf(text, "%lf", &out) == 1;
}

// The real value of an attribute held within lowest..highest; nothing for a
// missing, non-numeric or NaN value.
std::optional<double> RealInRange(const TiXmlElement* e, const char* name, double lowest, double highest)
{
    double value;
    if (!ScanReal(e->Attribute(name), value) || std::isnan(value))
        return std::nullopt;
    return std::clamp(value, lowest, highest);
}

} // namespace

bool ParseInt(const char* text, int& value)
{
    if (!text)
        return false;
    const char* p = text;
    while (IsCSpace(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    // Accumulate the magnitude, stopping once it is beyond every int: the
    // remaining digits only push it further out.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (*p - '0');
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(
        std::clamp<std::int64_t>(signedValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return true;
}

void ReadInt(const TiXmlElement* e, const char* name, int& field)
{
    int value;
    if (ParseInt(e->Attribute(name), value))
        field = value;
}

void ReadIntInRange(const TiXmlElement* e, const char* name, int& field, int lowest, int highest)
{
    int value;
    if (ParseInt(e->Attribute(name), value))
        field = std::clamp(value, lowest, highest);
}

void ReadFlag(const TiXmlElement* e, const char* name, int& field)
{
    int value;
    if (ParseInt(e->Attribute(name), value))
        field = value != 0 ? 1 : 0;
}

void ReadUnsignedOrZero(const TiXmlElement* e, const char* name, unsigned& field)
{
    const char* text = e->Attribute(name);
    if (!text)
        return;
    int value;
    field = ParseInt(text, value) ? static_cast<unsigned>(value) : 0u;
}

void ReadReal(const TiXmlElement* e, const char* name, double& field)
{
    double value;
    if (ScanReal(e->Attribute(name), value))
        field = value;
}

void ReadRealInRange(const TiXmlElement* e, const char* name, double& field, double lowest, double highest)
{
    if (const std::optional<double> value = RealInRange(e, name, lowest, highest))
        field = *value;
}

void ReadRealInRange(const TiXmlElement* e, const char* name, float& field, double lowest, double highest)
{
    // Held within the range before narrowing, so the conversion is exact
    // enough and never out of the float range.
    if (const std::optional<double> value = RealInRange(e, name, lowest, highest))
        field = static_cast<float>(*value);
}

void ReadText(const TiXmlElement* e, const char* name, std::string& field)
{
    if (const char* text = e->Attribute(name))
        field = text;
}

void ReadSecret(const TiXmlElement* e, const char* name, std::string& field)
{
    const char* text = e->Attribute(name);
    if (!text)
        return;
    const std::optional<std::string> clear = platform::UserDataProtection().Unprotect(text);
    field = clear ? *clear : std::string(text);
}

void WriteInt(TiXmlElement* e, const char* name, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    e->SetAttribute(name, text);
}

void WriteUnsigned(TiXmlElement* e, const char* name, unsigned value)
{
    WriteInt(e, name, static_cast<int>(value));
}

void WriteReal(TiXmlElement* e, const char* name, double value)
{
    char text[64];
    {
        CNumericLocale locale;
        std::snprintf(text, sizeof text, "%g", value);
    }
    e->SetAttribute(name, text);
}

void WriteTruncated(TiXmlElement* e, const char* name, double value)
{
    // Values beyond the 32-bit range are held at its ends (and NaN at 0)
    // instead of converting out of range.
    int truncated = 0;
    if (std::isnan(value))
        truncated = 0;
    else if (value >= 2147483647.0)
        truncated = std::numeric_limits<int>::max();
    else if (value <= -2147483648.0)
        truncated = std::numeric_limits<int>::min();
    else
        truncated = static_cast<int>(value);
    WriteInt(e, name, truncated);
}

void WriteText(TiXmlElement* e, const char* name, const std::string& value)
{
    e->SetAttribute(name, value);
}

bool WriteSecret(TiXmlElement* e, const char* name, const std::string& value)
{
    const std::optional<std::string> sealed = platform::UserDataProtection().Protect(value);
    if (!sealed)
        return false;
    e->SetAttribute(name, *sealed);
    return true;
}

} // namespace xml_values
