#include "XmlValues.h"

#include "platform/DataProtection.h"

#include <tinyxml.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>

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

bool ScanInt(const char* text, int& out)
{
    return text && std::sscanf(text, "%d", &out) == 1;
}

bool ScanReal(const char* text, double& out)
{
    if (!text)
        return false;
    CNumericLocale locale;
    return std::sscanf(text, "%lf", &out) == 1;
}

} // namespace

void ReadInt(const TiXmlElement* e, const char* name, int& field)
{
    int value;
    if (ScanInt(e->Attribute(name), value))
        field = value;
}

void ReadUnsignedOrZero(const TiXmlElement* e, const char* name, unsigned& field)
{
    const char* text = e->Attribute(name);
    if (!text)
        return;
    int value;
    field = ScanInt(text, value) ? static_cast<unsigned>(value) : 0u;
}

void ReadReal(const TiXmlElement* e, const char* name, double& field)
{
    double value;
    if (ScanReal(e->Attribute(name), value))
        field = value;
}

void ReadFloat(const TiXmlElement* e, const char* name, float& field)
{
    double value;
    if (ScanReal(e->Attribute(name), value))
        field = static_cast<float>(value);
}

void ReadText(const TiXmlElement* e, const char* name, std::string& field)
{
    if (const char* text = e->Attribute(name))
        field = text;
}

void ReadSecret(const TiXmlElement* e, const char* name, std::string& field)
{
    if (const char* text = e->Attribute(name))
        field = platform::UserDataProtection().Unprotect(text);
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

void WriteSecret(TiXmlElement* e, const char* name, const std::string& value)
{
    e->SetAttribute(name, platform::UserDataProtection().Protect(value));
}

} // namespace xml_values
