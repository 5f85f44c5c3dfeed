#pragma once

// Reading and writing attribute values in the encodings the configuration
// files use (C conversions, independent of the user's locale).

#include <string>

class TiXmlElement;

namespace xml_values {

// %d: a missing attribute or one that does not begin with a number leaves
// the field unchanged.
void ReadInt(const TiXmlElement* e, const char* name, int& field);
// %d stored as unsigned: a present attribute that does not convert gives 0.
void ReadUnsignedOrZero(const TiXmlElement* e, const char* name, unsigned& field);
// %lf: missing or not numeric leaves the field unchanged.
void ReadReal(const TiXmlElement* e, const char* name, double& field);
void ReadFloat(const TiXmlElement* e, const char* name, float& field);
// Bytes as found; a missing attribute leaves the field unchanged.
void ReadText(const TiXmlElement* e, const char* name, std::string& field);
// A secret: the protected form is opened, any other value taken as it stands.
void ReadSecret(const TiXmlElement* e, const char* name, std::string& field);

void WriteInt(TiXmlElement* e, const char* name, int value);
// The value taken as signed 32-bit.
void WriteUnsigned(TiXmlElement* e, const char* name, unsigned value);
// %g, six significant digits.
void WriteReal(TiXmlElement* e, const char* name, double value);
// Truncated toward zero to a 32-bit integer.
void WriteTruncated(TiXmlElement* e, const char* name, double value);
void WriteText(TiXmlElement* e, const char* name, const std::string& value);
void WriteSecret(TiXmlElement* e, const char* name, const std::string& value);

} // namespace xml_values
