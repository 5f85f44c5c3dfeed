#pragma once

// Reading and writing attribute values in the encodings the configuration
// files use (C conversions, independent of the user's locale).

#include <string>

class TiXmlElement;

namespace xml_values {

// The decimal integer at the start of a text, read as C's %d reads it (leading
// white space and a sign accepted, anything after the digits ignored) but
// held at the 32-bit limits instead of overflowing. False, with value
// untouched, when the text does not begin with a number.
bool ParseInt(const char* text, int& value);

// %d: a missing attribute or one that does not begin with a number leaves
// the field unchanged.
void ReadInt(const TiXmlElement* e, const char* name, int& field);
// As ReadInt, the value then held within lowest..highest.
void ReadIntInRange(const TiXmlElement* e, const char* name, int& field, int lowest, int highest);
// As ReadInt, any value but 0 read as 1.
void ReadFlag(const TiXmlElement* e, const char* name, int& field);
// %d stored as unsigned: a present attribute that does not convert gives 0.
void ReadUnsignedOrZero(const TiXmlElement* e, const char* name, unsigned& field);
// %lf: missing or not numeric leaves the field unchanged.
void ReadReal(const TiXmlElement* e, const char* name, double& field);
// As ReadReal, the value then held within lowest..highest (infinities
// included); NaN leaves the field unchanged.
void ReadRealInRange(const TiXmlElement* e, const char* name, double& field, double lowest, double highest);
void ReadRealInRange(const TiXmlElement* e, const char* name, float& field, double lowest, double highest);
// Bytes as found; a missing attribute leaves the field unchanged.
void ReadText(const TiXmlElement* e, const char* name, std::string& field);
// A secret: the protected form is opened, any other value taken as it stands.
// A protected value that cannot be opened (the key is missing or another
// user's) is kept as the stored text, so that writing it back loses nothing.
void ReadSecret(const TiXmlElement* e, const char* name, std::string& field);

void WriteInt(TiXmlElement* e, const char* name, int value);
// The value taken as signed 32-bit.
void WriteUnsigned(TiXmlElement* e, const char* name, unsigned value);
// %g, six significant digits.
void WriteReal(TiXmlElement* e, const char* name, double value);
// Truncated toward zero to a 32-bit integer.
void WriteTruncated(TiXmlElement* e, const char* name, double value);
void WriteText(TiXmlElement* e, const char* name, const std::string& value);
// The protected form of the value (one already protected is written as it
// stands). False, and nothing written, when the value cannot be protected.
[[nodiscard]] bool WriteSecret(TiXmlElement* e, const char* name, const std::string& value);

} // namespace xml_values
