// The manifest's JSON form, its canonical bytes and the gaps between pictures.

#include "evidence/EvidenceManifest.h"
#include "utils/OleTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace evidence;

namespace {

// Text that ParseTime refuses becomes a null time, so a mistyped literal shows up as a failed
// comparison in the test that uses it.
QDateTime At(const char* text)
{
    return ParseTime(QString::fromLatin1(text)).value_or(QDateTime());
}

// A complete, valid clip manifest that the tests below copy and alter one part at a time. It has
// to stay acceptable to FromJson, or the refusal cases would fail for a reason other than the
// field they change.
EvidenceManifest Sample()
{
    EvidenceManifest m;
    m.fileName = "камера 3.mkv";
    m.sha256 = QString(64, 'a');
    m.size = 9007199254740991; // the largest whole number JSON keeps exactly
    m.camera = 3;
    m.server = "10.0.0.5:5001";
    m.requestedStart = At("2026-12-16T10:00:00.000");
    m.requestedEnd = At("2026-12-16T10:05:00.000");
    m.actualStart = At("2026-12-16T10:00:00.040");
    m.actualEnd = At("2026-12-16T10:04:59.960");
    m.pictures = 7490;
    m.picturesSkipped = 2;
    m.gaps = {{At("2026-12-16T10:01:00.000"), 10040}, {At("2026-12-16T10:03:00.500"), 2001}};
    m.kind = kKindClip;
    m.format = "matroska/h264";
    m.programVersion = "0.1";
    // The quotes and the newline need escaping in JSON. The canonical bytes test relies on this
    // newline when it checks that no raw one gets through.
    m.station = "Пост охраны \"Север\"\n";
    m.exportTime = At("2026-12-16T11:00:00.123");
    // Hex text: 64 digits for a 32-byte key, 128 for a 64-byte signature.
    m.publicKey = QString(64, '0');
    m.signature = QString(128, 'f');
    return m;
}

} // namespace

TEST(EvidenceManifest, RoundTripsThroughItsFileForm)
{
    // The second sample has the optional parts empty: null requested times, no gaps and no
    // signature must also come back equal.
    EvidenceManifest snapshot = Sample();
    snapshot.kind = kKindSnapshot;
    snapshot.requestedStart = snapshot.requestedEnd = QDateTime(); // a live snapshot asks for no time
    snapshot.gaps.clear();
    snapshot.signature.clear();
    for (const EvidenceManifest& m : {Sample(), snapshot}) {
        // Going through text and not just the object brings escaping and the writing of large
        // numbers into the test.
        const QByteArray text = QJsonDocument(ToJson(m)).toJson();
        QString error;
        const std::optional<EvidenceManifest> back = FromJson(QJsonDocument::fromJson(text).object(), &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_TRUE(*back == m) << text.toStdString();
    }
    // Times are written as wall-clock text without a zone, the servers' own
    // (OLE dates of their local clocks) included.
    const QJsonObject object = ToJson(Sample());
    EXPECT_EQ(object.value("requestedStart").toString(), "2026-12-16T10:00:00.000");
    // An OLE date is a floating-point count of days, so 40 ms is stored as an inexact fraction and
    // must still come back as exactly .040.
    EXPECT_EQ(FormatTime(WallClockTime(utils::PartsToOle({2026, 12, 16, 10, 0, 0, 40}))), "2026-12-16T10:00:00.040");
    // In much of Europe clocks jump from 02:00 to 03:00 on this date, so 02:30 does not exist
    // there. A conversion through such a local zone would move the time.
    EXPECT_EQ(FormatTime(WallClockTime(utils::PartsToOle({2026, 3, 29, 2, 30, 0, 0}))), "2026-03-29T02:30:00.000");
    EXPECT_TRUE(WallClockTime(0).isNull());
    EXPECT_EQ(object.value("gaps").toArray().at(0).toObject().value("lengthMs").toInt(), 10040);
}

TEST(EvidenceManifest, CanonicalBytesDoNotDependOnLayoutOrKeyOrderAndLeaveOutTheSignature)
{
    const EvidenceManifest m = Sample();
    const QJsonObject object = ToJson(m);
    // The same fields inserted in the opposite order.
    QJsonObject reversed;
    const QStringList keys = object.keys();
    for (auto key = keys.crbegin(); key != keys.crend(); ++key)
        reversed.insert(*key, object.value(*key));
    const QByteArray canonical = CanonicalBytes(m);
    EXPECT_EQ(CanonicalBytes(reversed), canonical);
    // Read back from the indented file form, and with another signature.
    EXPECT_EQ(CanonicalBytes(QJsonDocument::fromJson(QJsonDocument(object).toJson()).object()), canonical);
    // Only the signature differs, so the same bytes come out before and after signing, and a
    // signature can be checked against them.
    EvidenceManifest resigned = m;
    resigned.signature = QString(128, '1');
    EXPECT_EQ(CanonicalBytes(resigned), canonical);
    // The first check looks for the key's name, so even an empty signature entry would fail it.
    // The second holds only if the station's newline is written escaped.
    EXPECT_EQ(canonical.indexOf("signature"), -1);
    EXPECT_EQ(canonical.indexOf('\n'), -1);
    // Any field changed changes the bytes.
    EvidenceManifest changed = m;
    changed.camera = 4;
    EXPECT_NE(CanonicalBytes(changed), canonical);
}

TEST(EvidenceManifest, HostileFieldsAreRefusedWithTheFieldNamed)
{
    struct Case
    {
        const char* field;
        QJsonValue value;
    };
    // Each value breaks one rule: whole non-negative sizes within JSON's exact range, lower-case
    // hex of the right length, times with milliseconds and no zone, dates that exist, known kinds
    // and versions, and the right JSON type.
    const Case cases[] = {
        {"size", -1},
        {"size", 1.5},
        {"size", 1e300},
        {"size", "12"},
        {"camera", QJsonValue()},
        {"sha256", QString(64, 'A')},
        {"sha256", QString(63, 'a')},
        {"publicKey", QString(64, 'g')},
        {"signature", QString(130, 'a')},
        {"requestedStart", "2026-12-16T10:00:00"},
        {"requestedStart", "2026-12-16T10:00:00.000Z"},
        {"requestedStart", "2026-02-30T10:00:00.000"},
        {"gaps", QJsonArray{1, 2}},
        {"gaps", QJsonArray{QJsonObject{{"start", "2026-12-16T10:00:00.000"}, {"lengthMs", -5}}}},
        {"gaps", QJsonObject()},
        {"kind", "movie"},
        {"manifestVersion", 2},
        {"station", 7},
    };
    for (const Case& c : cases) {
        QJsonObject object = ToJson(Sample());
        // insert replaces the existing value, so just this field is wrong. A default QJsonValue is
        // stored as null and does not remove the key; the absent key is tried separately below.
        object.insert(c.field, c.value);
        QString error;
        EXPECT_FALSE(FromJson(object, &error)) << c.field;
        // The error must quote the top-level key, so a bad length inside a gap is still reported
        // as "gaps".
        EXPECT_TRUE(error.contains(QString("\"%1\"").arg(c.field))) << error.toStdString();
    }
    QJsonObject missing = ToJson(Sample());
    missing.remove("server");
    EXPECT_FALSE(FromJson(missing));
}

TEST(EvidenceManifest, GapsArePausesLongerThanTheThreshold)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> times;
        std::vector<std::pair<const char*, qint64>> gaps;
    };
    // The limit itself is no gap: the 2000 ms step in the steady pictures gives nothing, while
    // 2001 ms gives one. In the case with two pauses the steps are 10000, 40 and 60000 ms, and
    // only the first and last count. A clock set back gives a negative step, which is no gap
    // either.
    const Case cases[] = {
        {"no pictures", {}, {}},
        {"one picture", {"2026-12-16T10:00:00.000"}, {}},
        {"steady pictures", {"2026-12-16T10:00:00.000", "2026-12-16T10:00:01.000", "2026-12-16T10:00:03.000"}, {}},
        {"just over the threshold",
         {"2026-12-16T10:00:00.000", "2026-12-16T10:00:02.001"},
         {{"2026-12-16T10:00:00.000", 2001}}},
        {"two pauses",
         {"2026-12-16T10:00:00.000", "2026-12-16T10:00:10.000", "2026-12-16T10:00:10.040", "2026-12-16T10:01:10.040"},
         {{"2026-12-16T10:00:00.000", 10000}, {"2026-12-16T10:00:10.040", 60000}}},
        {"across midnight",
         {"2026-12-16T23:59:59.000", "2026-12-17T00:00:05.000"},
         {{"2026-12-16T23:59:59.000", 6000}}},
        {"a clock set back", {"2026-12-16T10:00:10.000", "2026-12-16T10:00:00.000"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<QDateTime> times;
        for (const char* t : c.times)
            times.push_back(At(t));
        // A gap starts at the last picture before the pause, and its length runs to the next
        // picture.
        std::vector<Gap> expected;
        for (const auto& [start, length] : c.gaps)
            expected.push_back({At(start), length});
        EXPECT_EQ(Gaps(times, kGapThresholdMs), expected) << c.name;
    }
}
