#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class QJsonObject;

namespace evidence {

// A pause between two consecutive pictures of an exported piece of video:
// the time of the picture before it and how long no picture came.
struct Gap
{
    QDateTime start;
    qint64 lengthMs = 0;

    bool operator==(const Gap& other) const;
};

// A pause counts as a gap when it is longer than this.
constexpr qint64 kGapThresholdMs = 2000;

// The pauses longer than thresholdMs between consecutive picture times, in
// order. A time that steps back (a server's clock set back) is no pause.
std::vector<Gap> Gaps(const std::vector<QDateTime>& times, qint64 thresholdMs = kGapThresholdMs);

// What an exported snapshot or clip is, written beside it as
// <file>.manifest.json and signed by the exporting installation.
//
// Times are the servers' wall-clock times: local and without a zone. They
// are written as "2026-12-16T10:00:00.000"; read back (and made by
// WallClockTime), they carry Qt::UTC only as a zone-less holder, so that no
// daylight-saving gap or repeated hour can change them. A null time (a live snapshot has no requested time) is
// written as "".
struct EvidenceManifest
{
    QString fileName; // the exported file's name, without its folder
    QString sha256;   // lower-case hex
    qint64 size = 0;
    int camera = 0;
    QString server; // "host:port"
    QDateTime requestedStart;
    QDateTime requestedEnd;
    QDateTime actualStart; // the first picture's own time
    QDateTime actualEnd;   // the last picture's own time
    int pictures = 0;
    int picturesSkipped = 0;
    std::vector<Gap> gaps;
    QString kind; // kKindSnapshot or kKindClip
    QString format;
    QString programVersion;
    QString station;
    QDateTime exportTime;
    QString publicKey; // the signer's Ed25519 public key, lower-case hex
    QString signature; // Ed25519 over CanonicalBytes(), lower-case hex

    bool operator==(const EvidenceManifest& other) const;
};

constexpr const char* kKindSnapshot = "snapshot";
constexpr const char* kKindClip = "clip";
// The manifest's own format; a manifest of another version is not read.
constexpr int kManifestVersion = 1;
// A manifest file larger than this is not read.
constexpr qint64 kMaxManifestBytes = 4 * 1024 * 1024;

// A server's time (an OLE date of its local wall clock, as pictures carry)
// as a manifest time; null for 0, which servers send for no time.
QDateTime WallClockTime(double ole);

QString FormatTime(const QDateTime& time);
// Nothing when the text is neither "" nor a time in the written form.
std::optional<QDateTime> ParseTime(const QString& text);

// The manifest as a JSON object; the signature is left out when empty.
QJsonObject ToJson(const EvidenceManifest& manifest);
// The manifest from a JSON object read from outside: every field checked
// for its type, range and form. Nothing (and why in *error) when any is wrong.
std::optional<EvidenceManifest> FromJson(const QJsonObject& object, QString* error = nullptr);

// The bytes a signature covers: the object without its "signature" field,
// written compact. QJsonObject keeps its keys sorted and the compact form
// has no white space to vary, so the same fields give the same bytes however
// the file was laid out or its keys ordered.
QByteArray CanonicalBytes(QJsonObject object);
QByteArray CanonicalBytes(const EvidenceManifest& manifest);

} // namespace evidence
