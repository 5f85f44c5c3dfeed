#pragma once

// The protocol event texts of the servers are made of tagged fields:
// <W>type</W>, <C>0-based camera index</C>, <T>time</T> and <S>text</S> (a
// plate's number for a plate recognition).

#include <string>

namespace orlo_protocol {

// The value of the first field <name>value</name> of an event text; empty
// when the field or its closing tag is missing.
inline std::string ExtractTag(const std::string& text, const std::string& name)
{
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    const std::size_t begin = text.find(open);
    if (begin == std::string::npos)
        return std::string();
    const std::size_t from = begin + open.size();
    const std::size_t end = text.find(close, from);
    if (end == std::string::npos)
        return std::string();
    return text.substr(from, end - from);
}

} // namespace orlo_protocol
