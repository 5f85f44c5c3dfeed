#include "XmlDepth.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// The character classes of the XML library (they follow the C library's
// classification in the current locale; every byte from 127 up counts as a
// letter).
bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\n' || c == '\r';
}

bool IsNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || std::isalpha(u) != 0 || c == '_';
}

bool IsNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || std::isalnum(u) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One pass over the text. Every step mirrors a step of the library's parser;
// a step that returns nullptr is a place where the parser gives up with an
// error, so nothing after it can be parsed (or recursed into) either.
class DepthScanner
{
public:
    DepthScanner(const char* begin, const char* end, int stopAbove) : m_end(end), m_p(begin), m_stopAbove(stopAbove) {}

    int Run();

private:
    bool StartsWith(const char* p, const char* tag) const
    {
        const std::size_t n = std::strlen(tag);
        return static_cast<std::size_t>(m_end - p) >= n && std::memcmp(p, tag, n) == 0;
    }

    // The library compares the declaration's opening case-insensitively.
    bool StartsWithNoCase(const char* p, const char* tag) const
    {
        for (; *tag; ++p, ++tag) {
            if (p == m_end || std::tolower(static_cast<unsigned char>(*p)) != *tag)
                return false;
        }
        return true;
    }

    const char* SkipSpace(const char* p) const
    {
        while (p != m_end && IsSpace(*p))
            ++p;
        return p;
    }

    const char* Find(const char* p, const char* tag) const
    {
        while (p != m_end && !StartsWith(p, tag))
            ++p;
        return p;
    }

    const char* SkipName(const char* p) const
    {
        if (p == m_end || !IsNameStart(*p))
            return nullptr;
        while (p != m_end && IsNameChar(*p))
            ++p;
        return p;
    }

    const char* SkipCharacter(const char* p) const;
    const char* SkipAttribute(const char* p) const;
    const char* SkipDeclaration(const char* p) const;
    const char* SkipText(const char* p) const;
    const char* SkipUnknown(const char* p) const;
    bool Node();
    bool EndTag();

    struct Name
    {
        const char* begin;
        std::size_t size;
    };

    const char* const m_end;
    const char* m_p;
    const int m_stopAbove;
    int m_deepest = 0;
    std::vector<Name> m_open; // the elements entered and not yet closed
};

// One character of an attribute value or of text. A character reference
// ("&#...;" or "&#x...;") is taken up to the first ';' that follows, which
// may lie far beyond the reference, even past a closing quote or a '<'.
const char* DepthScanner::SkipCharacter(const char* p) const
{
    if (*p != '&' || m_end - p < 3 || p[1] != '#')
        return p + 1;
    const bool hex = p[2] == 'x';
    const char* from = p + (hex ? 3 : 2);
    if (from == m_end)
        return nullptr;
    const char* semicolon = static_cast<const char*>(std::memchr(from, ';', static_cast<std::size_t>(m_end - from)));
    if (!semicolon)
        return nullptr;
    // The digits are read backwards from the ';' to the nearest 'x' or '#'.
    for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
        if (hex ? !IsHexDigit(*q) : !(*q >= '0' && *q <= '9'))
            return nullptr;
    }
    return semicolon + 1;
}

// name = value, the value quoted with ' or " or, leniently, unquoted.
const char* DepthScanner::SkipAttribute(const char* p) const
{
    p = SkipSpace(p);
    if (p == m_end)
        return nullptr;
    p = SkipName(p);
    if (!p || p == m_end)
        return nullptr;
    p = SkipSpace(p);
    if (p == m_end || *p != '=')
        return nullptr;
    p = SkipSpace(p + 1);
    if (p == m_end)
        return nullptr;
    if (*p == '\'' || *p == '"') {
        const char quote = *p++;
        while (p && p != m_end && *p != quote)
            p = SkipCharacter(p);
        if (!p || p == m_end || p + 1 == m_end)
            return nullptr;
        return p + 1;
    }
    for (; p != m_end && !IsSpace(*p) && *p != '/' && *p != '>'; ++p) {
        if (*p == '\'' || *p == '"')
            return nullptr;
    }
    return p;
}

// "<?xml": the version, encoding and standalone attributes are read as
// attributes (their quoted values may hold '>'); anything else is passed
// over word by word up to the first '>'.
const char* DepthScanner::SkipDeclaration(const char* p) const
{
    p += 5;
    while (p && p != m_end) {
        if (*p == '>')
            return p + 1;
        p = SkipSpace(p);
        if (p == m_end)
            return nullptr;
        if (StartsWithNoCase(p, "version") || StartsWithNoCase(p, "encoding") || StartsWithNoCase(p, "standalone")) {
            p = SkipAttribute(p);
        } else {
            while (p != m_end && *p != '>' && !IsSpace(*p))
                ++p;
        }
    }
    return nullptr;
}

// Text inside an element, up to the '<' that ends it.
const char* DepthScanner::SkipText(const char* p) const
{
    while (p && p != m_end && *p != '<')
        p = IsSpace(*p) ? p + 1 : SkipCharacter(p);
    if (!p || p == m_end || p + 1 == m_end)
        return nullptr;
    return p;
}

// "<!...>" other than comments and CDATA, "<?...>" other than the
// declaration, and anything else the parser does not know: up to the first
// '>', quotes or not.
const char* DepthScanner::SkipUnknown(const char* p) const
{
    const char* close = static_cast<const char*>(std::memchr(p + 1, '>', static_cast<std::size_t>(m_end - p - 1)));
    return close ? close + 1 : m_end;
}

// The node that starts with the '<' at m_p. False where the parser stops.
bool DepthScanner::Node()
{
    const char* p = m_p;
    if (StartsWithNoCase(p, "<?xml")) {
        p = SkipDeclaration(p);
    } else if (StartsWith(p, "<!--")) {
        p = Find(p + 4, "-->");
        if (p != m_end)
            p += 3;
    } else if (StartsWith(p, "<![CDATA[")) {
        p = Find(p + 9, "]]>");
        p = (p == m_end || p + 3 == m_end) ? nullptr : p + 3;
    } else if (StartsWith(p, "<!") || p + 1 == m_end || !IsNameStart(p[1])) {
        p = SkipUnknown(p);
    } else {
        // An element: the parser recurses into it.
        const Name name{p + 1, static_cast<std::size_t>(SkipName(p + 1) - (p + 1))};
        const int depth = static_cast<int>(m_open.size()) + 1;
        if (depth > m_deepest)
            m_deepest = depth;
        if (depth > m_stopAbove)
            return false;
        p = name.begin + name.size;
        for (;;) {
            p = SkipSpace(p);
            if (p == m_end)
                return false;
            if (*p == '/') {
                if (p + 1 == m_end || p[1] != '>')
                    return false;
                p += 2;
                break;
            }
            if (*p == '>') {
                m_open.push_back(name);
                ++p;
                break;
            }
            p = SkipAttribute(p);
            if (!p || p == m_end)
                return false;
        }
    }
    m_p = p;
    return p != nullptr;
}

// "</name>" closing the innermost open element, white space allowed before
// the '>'. Any other end tag stops the parser.
bool DepthScanner::EndTag()
{
    const Name& name = m_open.back();
    const char* p = m_p + 2;
    if (static_cast<std::size_t>(m_end - p) < name.size || std::memcmp(p, name.begin, name.size) != 0)
        return false;
    p = SkipSpace(p + name.size);
    if (p == m_end || *p != '>')
        return false;
    m_open.pop_back();
    m_p = p + 1;
    return true;
}

int DepthScanner::Run()
{
    m_p = SkipSpace(m_p);
    for (;;) {
        if (m_open.empty()) {
            // Between top-level nodes: anything but '<' ends the document.
            if (m_p == m_end || *m_p != '<')
                break;
        } else {
            if (m_p == m_end)
                break;
            if (*m_p != '<') {
                m_p = SkipText(m_p);
                if (!m_p)
                    break;
                continue;
            }
            if (StartsWith(m_p, "</")) {
                if (!EndTag())
                    break;
                m_p = SkipSpace(m_p);
                continue;
            }
        }
        if (!Node())
            break;
        m_p = SkipSpace(m_p);
    }
    return m_deepest;
}

} // namespace

int ElementDepth(const std::string& text, int stopAbove)
{
    const char* begin = text.c_str();
    DepthScanner scanner(begin, begin + std::strlen(begin), stopAbove);
    return scanner.Run();
}

bool NestsTooDeeply(const std::string& text)
{
    return ElementDepth(text, kMaxElementDepth) > kMaxElementDepth;
}
