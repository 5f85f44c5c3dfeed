#pragma once

#include <QString>

#include <optional>

namespace evidence {

// An Ed25519 public key written in hex, as manifests and the settings show it.
constexpr int kPublicKeyHexDigits = 64;

// A public key typed or copied by a person (hex digits of either case) in the
// lower-case form manifests carry; nothing when the text is not exactly
// 64 hex digits.
std::optional<QString> NormalisedPublicKey(const QString& hex);

// A public key's fingerprint, short enough for people to compare by eye:
// the first 16 bytes of the SHA-256 of the key's 32 bytes, as eight groups of
// four lower-case hex digits joined by ':' ("6668:7aad:…:8e20"). Empty for
// a text that is not a public key. Trust is decided on the whole key; the
// fingerprint only names it.
QString KeyFingerprint(const QString& publicKeyHex);

} // namespace evidence
