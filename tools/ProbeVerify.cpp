#include "ProbeVerify.h"

#include "ProbeText.h"
#include "evidence/KeyFingerprint.h"
#include "evidence/ManifestFile.h"
#include "evidence/TrustedKeys.h"

#include <QString>

#include <cstdio>

namespace probe {

namespace {

// A manifest's text as the terminal may show it: the manifest is outside
// input, whatever its signature says.
std::string Shown(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return Printable(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::string TimeText(const QDateTime& time)
{
    return time.isValid() ? evidence::FormatTime(time).toStdString() : std::string("-");
}

// "post 1", or words for a manifest that names no station.
std::string StationName(const QString& station)
{
    return station.isEmpty() ? std::string("an unnamed station") : Shown(station);
}

// "station post 1", or the same words.
std::string OfStation(const QString& station)
{
    return station.isEmpty() ? StationName(station) : "station " + Shown(station);
}

// What the manifest says about the file, once the file matches it.
void PrintManifest(const evidence::EvidenceManifest& m)
{
    std::printf("  %s of camera %d, server %s, %s, %lld bytes\n", Shown(m.kind).c_str(), m.camera,
                Shown(m.server).c_str(), Shown(m.format).c_str(), static_cast<long long>(m.size));
    std::printf("  requested %s - %s\n", TimeText(m.requestedStart).c_str(), TimeText(m.requestedEnd).c_str());
    std::printf("  pictures %s - %s: %d, %d skipped, %zu gaps\n", TimeText(m.actualStart).c_str(),
                TimeText(m.actualEnd).c_str(), m.pictures, m.picturesSkipped, m.gaps.size());
    for (const evidence::Gap& g : m.gaps)
        std::printf("  gap after %s: %lld ms\n", TimeText(g.start).c_str(), static_cast<long long>(g.lengthMs));
    std::printf("  exported %s at station %s by version %s\n", TimeText(m.exportTime).c_str(), Shown(m.station).c_str(),
                Shown(m.programVersion).c_str());
    std::printf("  signed with key %s\n", Shown(m.publicKey).c_str());
}

} // namespace

int ReadVerifyOption(const std::string& arg, const char* value, evidence::TrustedKeys& trusted, std::string* problem)
{
    if ((arg != "--key" && arg != "--keys") || !value)
        return 0;
    QString why;
    const QString text = QString::fromLocal8Bit(value);
    const bool added = arg == "--key" ? trusted.Add(text, QString(), &why) : trusted.AddFile(text, &why);
    if (!added) {
        *problem = arg + ": " + why.toLocal8Bit().toStdString();
        return -1;
    }
    return 2;
}

int VerifyEvidence(const std::string& file, const evidence::TrustedKeys& trusted)
{
    const QString path = QString::fromLocal8Bit(file.c_str());
    const evidence::VerifyResult result = evidence::VerifyManifest(path, evidence::ManifestPathFor(path));
    const std::string name = Shown(path);
    if (!result.verified) {
        std::printf("not verified: %s\n", name.c_str());
        for (const evidence::Problem& p : result.problems)
            std::printf("  %s\n", Shown(p.text).c_str());
        return kNotVerified;
    }
    // The file matches its manifest and the signature matches the key the
    // manifest carries; anyone can make such a pair with a key of their own,
    // so only a trusted key says who signed it.
    const evidence::EvidenceManifest& m = *result.manifest;
    const std::string fingerprint = evidence::KeyFingerprint(m.publicKey).toStdString();
    int status = kSignerUnchecked;
    if (trusted.IsEmpty()) {
        std::printf("signer not checked: %s\n", name.c_str());
        std::printf("  the file matches its manifest and the signature matches the key inside it:\n"
                    "  key %s of %s\n"
                    "  the signer is not checked: give the station's public key with --key HEX or --keys FILE\n",
                    fingerprint.c_str(), OfStation(m.station).c_str());
    } else if (const evidence::TrustedKey* key = trusted.Find(m.publicKey)) {
        // The name the reader gave the key, before the one the manifest claims.
        std::printf("verified, signed by %s (%s): %s\n",
                    StationName(key->station.isEmpty() ? m.station : key->station).c_str(), fingerprint.c_str(),
                    name.c_str());
        status = kVerified;
    } else {
        std::printf("not verified: %s\n", name.c_str());
        std::printf("  signed by a key that is not trusted: %s\n", fingerprint.c_str());
        std::printf("  the file matches its manifest and the signature matches that key; the manifest claims %s\n",
                    OfStation(m.station).c_str());
        status = kNotVerified;
    }
    PrintManifest(m);
    return status;
}

} // namespace probe
