/*
 * Converts an evidence manifest between its struct, its JSON object and the byte string that gets
 * signed. ToJson and FromJson mirror each other field by field, with FormatTime and ParseTime
 * doing the same for times, so a manifest that is written and read back compares equal. Reading
 * goes through FieldReader, which hands back empty values after a failure and keeps the first
 * message, so FromJson can read straight through and test for an error once at the end.
 * CanonicalBytes builds on the JSON form, which makes the field names and number formats part of
 * what a signature covers. Gaps and WallClockTime prepare values for the struct from picture
 * times.
 */
#include "EvidenceManifest.h"

#include "utils/OleTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace evidence {

namespace {

constexpr const char* kTimeFormat = "yyyy-MM-ddTHH:mm:ss.zzz";
constexpr int kSha256HexLength = 64;
constexpr int kPublicKeyHexLength = 64;
constexpr int kSignatureHexLength = 128;
// Integers in JSON are doubles: exact up to 2^53.
constexpr double kMaxJsonInteger = 9007199254740992.0;

// Reads the manifest's fields one by one, remembering the first that is wrong.
class FieldReader
{
public:
    // Keeps a reference, so the object must outlive the reader.
    explicit FieldReader(const QJsonObject& object) : m_object(object) {}

    QString Text(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isString()) {
            Fail(key, "is missing or not a text");
            return {};
        }
        return value.toString();
    }

    // A text of exactly `length` lower-case hex digits.
    QString Hex(const char* key, int length)
    {
        const QString text = Text(key);
        // An earlier error, from this field or another, ends the check here; the manifest is
        // refused anyway and the first message stays.
        if (!m_error.isEmpty())
            return {};
        bool hex = text.size() == length;
        for (const QChar c : text)
            hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        if (!hex)
            Fail(key, qPrintable(QString("is not %1 hex digits").arg(length)));
        return text;
    }

    qint64 Integer(const char* key, double low, double high)
    {
        return IntegerOf(m_object.value(QLatin1String(key)), key, low, high);
    }

    qint64 IntegerOf(const QJsonValue& value, const char* key, double low, double high)
    {
        // The range is tested before the cast below, because converting a double outside qint64's
        // range is undefined. 2.5 fails the floor comparison, and a text or a missing field fails
        // isDouble.
        const double d = value.toDouble(std::nan(""));
        if (!value.isDouble() || !std::isfinite(d) || d != std::floor(d) || d < low || d > high) {
            Fail(key, "is missing or not a whole number in range");
            return 0;
        }
        return static_cast<qint64>(d);
    }

    QDateTime Time(const char* key) { return TimeOf(m_object.value(QLatin1String(key)), key); }

    QDateTime TimeOf(const QJsonValue& value, const char* key)
    {
        // A value that is not a text turns into "" here, which ParseTime accepts as a null time;
        // the isString test is what refuses a number or a missing field.
        const std::optional<QDateTime> time = ParseTime(value.toString());
        if (!value.isString() || !time) {
            Fail(key, "is missing or not a time as 2026-12-16T10:00:00.000");
            return {};
        }
        return *time;
    }

    std::vector<Gap> Gaps(const char* key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (!value.isArray()) {
            Fail(key, "is missing or not a list");
            return {};
        }
        std::vector<Gap> gaps;
        for (const QJsonValue& item : value.toArray()) {
            const QJsonObject gap = item.toObject();
            Gap g;
            // Errors inside an entry are reported under the list's key, not under "start" or
            // "lengthMs".
            g.start = TimeOf(gap.value("start"), key);
            g.lengthMs = IntegerOf(gap.value("lengthMs"), key, 0, kMaxJsonInteger);
            // TimeOf accepts "" as a null time, which is fine for a manifest field but not for a
            // gap, so a null start is refused here.
            if (!item.isObject() || g.start.isNull())
                Fail(key, "holds an entry that is not a gap");
            if (!m_error.isEmpty())
                return {};
            gaps.push_back(g);
        }
        return gaps;
    }

    // Later failures often follow from the first, so the first message is kept and the rest are
    // dropped.
    void Fail(const char* key, const char* what)
    {
        if (m_error.isEmpty())
            m_error = QString("the field \"%1\" %2").arg(QLatin1String(key), QLatin1String(what));
    }

    const QString& Error() const { return m_error; }

private:
    const QJsonObject& m_object;
    QString m_error;
};

} // namespace

// QDateTime compares points in time, so both sides need to hold their wall-clock time the same
// way, as ParseTime and WallClockTime do with UTC.
bool Gap::operator==(const Gap& other) const
{
    return start == other.start && lengthMs == other.lengthMs;
}

// Covers the signature and the public key too: the same export signed with another key is a
// different manifest. A new field has to be added here as well as in ToJson and FromJson.
bool EvidenceManifest::operator==(const EvidenceManifest& other) const
{
    return fileName == other.fileName && sha256 == other.sha256 && size == other.size && camera == other.camera &&
           server == other.server && requestedStart == other.requestedStart && requestedEnd == other.requestedEnd &&
           actualStart == other.actualStart && actualEnd == other.actualEnd && pictures == other.pictures &&
           picturesSkipped == other.picturesSkipped && gaps == other.gaps && kind == other.kind &&
           format == other.format && programVersion == other.programVersion && station == other.station &&
           exportTime == other.exportTime && publicKey == other.publicKey && signature == other.signature;
}

std::vector<Gap> Gaps(const std::vector<QDateTime>& times, qint64 thresholdMs)
{
    std::vector<Gap> gaps;
    // Starts at the second time, so an empty or single-entry list gives no gaps. Pictures at
    // 10:00:00, 10:00:01 and 10:00:05 with a threshold of 2000 have pauses of 1000 and 4000 ms,
    // which gives one gap starting at 10:00:01. A pause of exactly 2000 is not a gap, and a
    // backward step is negative and falls out the same way.
    for (std::size_t i = 1; i < times.size(); ++i) {
        const qint64 pause = times[i - 1].msecsTo(times[i]);
        if (pause > thresholdMs)
            gaps.push_back({times[i - 1], pause});
    }
    return gaps;
}

QDateTime WallClockTime(double ole)
{
    if (ole == 0 || !std::isfinite(ole))
        return {};
    // The wall-clock reading taken as if it were UTC: the same text back.
    return QDateTime::fromMSecsSinceEpoch(utils::OleToMsSince1970(ole), Qt::UTC);
}

QString FormatTime(const QDateTime& time)
{
    return time.isValid() ? time.toString(QLatin1String(kTimeFormat)) : QString();
}

// Tells two empty outcomes apart: a null QDateTime inside the optional for "", and no value at all
// for a text in the wrong form.
std::optional<QDateTime> ParseTime(const QString& text)
{
    if (text.isEmpty())
        return QDateTime();
    // The exact written form only: QDateTime would also take a zone suffix
    // or fewer digits.
    if (text.size() != 23)
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, QLatin1String(kTimeFormat));
    if (!time.isValid())
        return std::nullopt;
    // The same wall-clock reading, held without a zone.
    time = QDateTime(time.date(), time.time(), Qt::UTC);
    // Writing the time again and comparing refuses any text the parser took loosely, so a time
    // that was accepted is written back with the same characters.
    if (FormatTime(time) != text)
        return std::nullopt;
    return time;
}

QJsonObject ToJson(const EvidenceManifest& m)
{
    QJsonArray gaps;
    for (const Gap& g : m.gaps)
        gaps.append(QJsonObject{{"start", FormatTime(g.start)}, {"lengthMs", static_cast<double>(g.lengthMs)}});
    // The byte counts are cast to double because JSON numbers are held that way; FromJson refuses
    // sizes above 2^53, where whole numbers stop being exact.
    QJsonObject object{{"manifestVersion", kManifestVersion},
                       {"fileName", m.fileName},
                       {"sha256", m.sha256},
                       {"size", static_cast<double>(m.size)},
                       {"camera", m.camera},
                       {"server", m.server},
                       {"requestedStart", FormatTime(m.requestedStart)},
                       {"requestedEnd", FormatTime(m.requestedEnd)},
                       {"actualStart", FormatTime(m.actualStart)},
                       {"actualEnd", FormatTime(m.actualEnd)},
                       {"pictures", m.pictures},
                       {"picturesSkipped", m.picturesSkipped},
                       {"gaps", gaps},
                       {"kind", m.kind},
                       {"format", m.format},
                       {"programVersion", m.programVersion},
                       {"station", m.station},
                       {"exportTime", FormatTime(m.exportTime)},
                       {"publicKey", m.publicKey}};
    // An unsigned manifest has no "signature" key at all, since FromJson would refuse an empty one
    // for not having 128 digits.
    if (!m.signature.isEmpty())
        object.insert("signature", m.signature);
    return object;
}

std::optional<EvidenceManifest> FromJson(const QJsonObject& object, QString* error)
{
    FieldReader read(object);
    EvidenceManifest m;
    if (read.Integer("manifestVersion", kManifestVersion, kManifestVersion) != kManifestVersion)
        read.Fail("manifestVersion", "names a version this program does not read");
    m.fileName = read.Text("fileName");
    m.sha256 = read.Hex("sha256", kSha256HexLength);
    m.size = read.Integer("size", 0, kMaxJsonInteger);
    // The upper bounds here and for the picture counts lie below 2147483647, so the casts to int
    // cannot overflow.
    m.camera = static_cast<int>(read.Integer("camera", 0, 1e9));
    m.server = read.Text("server");
    m.requestedStart = read.Time("requestedStart");
    m.requestedEnd = read.Time("requestedEnd");
    m.actualStart = read.Time("actualStart");
    m.actualEnd = read.Time("actualEnd");
    m.pictures = static_cast<int>(read.Integer("pictures", 0, 2e9));
    m.picturesSkipped = static_cast<int>(read.Integer("picturesSkipped", 0, 2e9));
    m.gaps = read.Gaps("gaps");
    m.kind = read.Text("kind");
    if (read.Error().isEmpty() && m.kind != kKindSnapshot && m.kind != kKindClip)
        read.Fail("kind", "is neither \"snapshot\" nor \"clip\"");
    m.format = read.Text("format");
    m.programVersion = read.Text("programVersion");
    m.station = read.Text("station");
    m.exportTime = read.Time("exportTime");
    m.publicKey = read.Hex("publicKey", kPublicKeyHexLength);
    // A missing signature is no error at this stage; the field stays empty and VerifyManifest
    // reports it as a signature mismatch.
    if (object.contains("signature"))
        m.signature = read.Hex("signature", kSignatureHexLength);
    if (!read.Error().isEmpty()) {
        if (error)
            *error = read.Error();
        return std::nullopt;
    }
    return m;
}

// Takes the object by value, so removing the signature leaves the caller's object as it was.
// Fields this program does not know stay in and are part of the bytes.
QByteArray CanonicalBytes(QJsonObject object)
{
    object.remove("signature");
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray CanonicalBytes(const EvidenceManifest& manifest)
{
    return CanonicalBytes(ToJson(manifest));
}

} // namespace evidence
