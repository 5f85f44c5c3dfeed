#include "SnapshotManifests.h"

#include "evidence/EvidenceManifest.h"
#include "evidence/ManifestFile.h"
#include "evidence/ManifestSigner.h"

#include <QDateTime>
#include <QSysInfo>

namespace controller {

SnapshotManifests::SnapshotManifests(QString keyFile, platform::DataProtection& protection, QString programVersion)
    : m_keyFile(std::move(keyFile)), m_protection(protection), m_programVersion(std::move(programVersion))
{
}

SnapshotManifests::~SnapshotManifests() = default;

void SnapshotManifests::SetStation(const QString& station)
{
    m_station = station;
}

QString SnapshotManifests::Record(const QString& path, const snapshot::Facts& facts)
{
    if (!m_signer) {
        evidence::ManifestSigner::Opened opened = evidence::ManifestSigner::Open(m_keyFile, m_protection);
        if (!opened.signer)
            return opened.error;
        m_signer = std::move(opened.signer);
    }
    evidence::EvidenceManifest manifest;
    manifest.kind = QString::fromLatin1(evidence::kKindSnapshot);
    manifest.format = QStringLiteral("png");
    manifest.camera = facts.camera;
    manifest.server = facts.server;
    manifest.actualStart = evidence::WallClockTime(facts.time);
    manifest.actualEnd = manifest.actualStart;
    manifest.pictures = 1;
    manifest.programVersion = m_programVersion;
    manifest.station = m_station.isEmpty() ? QSysInfo::machineHostName() : m_station;
    // When the file was made, by this computer's wall clock, as the
    // pictures' times are given.
    const QDateTime now = QDateTime::currentDateTime();
    manifest.exportTime = QDateTime(now.date(), now.time(), Qt::UTC);
    const evidence::WriteResult written = evidence::WriteManifest(path, manifest, *m_signer);
    return written.written ? QString() : written.error;
}

snapshot::Recorder SnapshotManifests::Recorder()
{
    return [this](const QString& path, const snapshot::Facts& facts) { return Record(path, facts); };
}

} // namespace controller
