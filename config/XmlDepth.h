#pragma once

#include <string>

// The deepest element nesting the configuration files may have. The XML
// library parses elements recursively, a few stack frames per level, so a
// file nested some thousands of levels deep exhausts the stack; ours are a
// handful of levels deep.
constexpr int kMaxElementDepth = 64;

// How deeply the elements of an XML text nest (a lone root element is 1),
// found by one pass over the bytes without building anything. The text is
// read the way the XML library reads it in its byte-for-byte mode: it ends
// at the first NUL byte; comments, CDATA sections, declarations, processing
// instructions, quoted attribute values and character references are skipped
// exactly as far as the library skips them, so no element the library would
// enter escapes the count. Where the library would stop with an error the
// count stops too. Counting ends as soon as the depth exceeds stopAbove, so
// the result is at most stopAbove + 1.
int ElementDepth(const std::string& text, int stopAbove);

// True when the text nests its elements deeper than kMaxElementDepth.
bool NestsTooDeeply(const std::string& text);
