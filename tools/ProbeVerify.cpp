#include "ProbeVerify.h"

#include "ProbeText.h"
#include "evidence/ManifestFile.h"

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

} // namespace

int VerifyEvidence(const std::string& file)
{
    const QString path = QString::fromLocal8Bit(file.c_str());
    const evidence::VerifyResult result = evidence::VerifyManifest(path, evidence::ManifestPathFor(path));
    const std::string name = Shown(path);
    if (!result.verified) {
        std::printf("not verified: %s\n", name.c_str());
        for (const evidence::Problem& p : result.problems)
            std::printf("  %s\n", Shown(p.text).c_str());
        return 1;
    }
    const evidence::EvidenceManifest& m = *result.manifest;
    std::printf("verified: %s\n", name.c_str());
    std::printf("  %s of camera %d, server %s, %s, %lld bytes\n", Shown(m.kind).c_str(), m.camera,
                Shown(m.server).c_str(), Shown(m.format).c_str(), static_cast<long long>(m.size));
    std::printf("  requested %s - %s\n", TimeText(m.requestedStart).c_str(), TimeText(m.requestedEnd).c_str());
    std::printf("  pictures %s - %s: %d, %d skipped, %zu gaps\n", TimeText(m.actualStart).c_str(),
                TimeText(m.actualEnd).c_str(), m.pictures, m.picturesSkipped, m.gaps.size());
    for (const evidence::Gap& g : m.gaps)
        std::printf("  gap after %s: %lld ms\n", TimeText(g.start).c_str(), static_cast<long long>(g.lengthMs));
    std::printf("  exported %s at station %s by version %s\n", TimeText(m.exportTime).c_str(), Shown(m.station).c_str(),
                Shown(m.programVersion).c_str());
    // Anyone can sign a manifest with a key of their own: the key is what
    // ties it to a station.
    std::printf("  signed with key %s (compare it with the key the station's settings show)\n",
                Shown(m.publicKey).c_str());
    return 0;
}

} // namespace probe
