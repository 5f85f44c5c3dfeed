/*
 * Describes a saved snapshot in an evidence manifest and has it signed and written beside the
 * picture. Record and OpenPublicKey both get the key through Signer, which opens it at the first
 * call and keeps it for later ones. Failures take two paths: the library's wording goes to the
 * log, and a translated text goes back to the caller. Recorder wraps Record as a callback for the
 * code that saves pictures.
 */
#include "SnapshotManifests.h"

#include "evidence/EvidenceManifest.h"
#include "evidence/ManifestFile.h"
#include "evidence/ManifestSigner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QSysInfo>

namespace controller {

namespace {

Q_LOGGING_CATEGORY(lcEvidence, "loktara.evidence", QtInfoMsg)

QString FailureText(evidence::ManifestSigner::Failure failure)
{
    using Failure = evidence::ManifestSigner::Failure;
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when a new Failure is added. None gives an empty text.
    switch (failure) {
    case Failure::CannotProtect:
        return QCoreApplication::translate("SnapshotManifests", "нет ключа защиты секретов этого пользователя");
    case Failure::CannotWrite: return QCoreApplication::translate("SnapshotManifests", "файл не удалось записать");
    case Failure::CannotRead: return QCoreApplication::translate("SnapshotManifests", "файл не удалось прочитать");
    case Failure::Damaged: return QCoreApplication::translate("SnapshotManifests", "файл повреждён");
    case Failure::CannotOpen:
        return QCoreApplication::translate("SnapshotManifests", "ключ защищён ключом другого пользователя");
    case Failure::None: break;
    }
    return QString();
}

} // namespace

SnapshotManifests::SnapshotManifests(QString keyFile, platform::DataProtection& protection, QString programVersion)
    : m_keyFile(std::move(keyFile)), m_protection(protection), m_programVersion(std::move(programVersion))
{
}

// Defined here, where ManifestSigner is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
SnapshotManifests::~SnapshotManifests() = default;

void SnapshotManifests::SetStation(const QString& station)
{
    m_station = station;
}

QString SnapshotManifests::Station() const
{
    // The host name is read at each call and not stored, so clearing the station with an empty
    // text brings it back.
    return m_station.isEmpty() ? QSysInfo::machineHostName() : m_station;
}

evidence::ManifestSigner* SnapshotManifests::Signer(QString* problem)
{
    // Only success is remembered. After a failure m_signer stays null, and the next call tries the
    // file again. *problem is written on failure only, so callers pass a valid pointer and read it
    // only when they get null.
    if (m_signer)
        return m_signer.get();
    evidence::ManifestSigner::Opened opened = evidence::ManifestSigner::Open(m_keyFile, m_protection);
    if (!opened.signer) {
        qCWarning(lcEvidence).noquote() << "The signing key cannot be opened:" << opened.error;
        *problem = FailureText(opened.failure);
        return nullptr;
    }
    // The signer belongs to this object; callers get a plain pointer that must not outlive it.
    m_signer = std::move(opened.signer);
    return m_signer.get();
}

SnapshotManifests::PublicKey SnapshotManifests::OpenPublicKey()
{
    PublicKey key;
    QString why;
    if (const evidence::ManifestSigner* signer = Signer(&why))
        key.hex = signer->PublicKeyHex();
    else
        key.problem = QCoreApplication::translate("SnapshotManifests", "Не удалось открыть ключ подписи %1: %2")
                          .arg(QDir::toNativeSeparators(m_keyFile), why);
    return key;
}

QString SnapshotManifests::Record(const QString& path, const snapshot::Facts& facts)
{
    // The reason is not put into the text returned below, which names just the key file; Signer
    // has already logged the details.
    QString why;
    const evidence::ManifestSigner* signer = Signer(&why);
    if (!signer)
        return QCoreApplication::translate("SnapshotManifests", "не удалось открыть ключ подписи %1")
            .arg(QDir::toNativeSeparators(m_keyFile));
    evidence::EvidenceManifest manifest;
    manifest.kind = QString::fromLatin1(evidence::kKindSnapshot);
    manifest.format = QStringLiteral("png");
    manifest.camera = facts.camera;
    manifest.server = facts.server;
    // A snapshot is a single moment, so start and end are equal and the picture count is 1.
    manifest.actualStart = evidence::WallClockTime(facts.time);
    manifest.actualEnd = manifest.actualStart;
    manifest.pictures = 1;
    manifest.programVersion = m_programVersion;
    manifest.station = Station();
    // When the file was made, by this computer's wall clock, as the
    // pictures' times are given.
    const QDateTime now = QDateTime::currentDateTime();
    // The local date and time are relabelled as UTC, not converted: 14:30 on this computer's clock
    // is recorded as 14:30 whatever the time zone. Using toUTC() here would shift the export time
    // against the pictures' times.
    manifest.exportTime = QDateTime(now.date(), now.time(), Qt::UTC);
    const evidence::WriteResult written = evidence::WriteManifest(path, manifest, *signer);
    if (written.written)
        return QString();
    qCWarning(lcEvidence).noquote() << "The manifest of" << path << "cannot be written:" << written.error;
    // The operator is shown the path of the manifest, not that of the picture, since the manifest
    // is what could not be written.
    return QCoreApplication::translate("SnapshotManifests", "не удалось записать манифест %1")
        .arg(QDir::toNativeSeparators(evidence::ManifestPathFor(path)));
}

snapshot::Recorder SnapshotManifests::Recorder()
{
    // The callback holds a bare pointer to this object, so the object must outlive every copy of
    // the recorder.
    return [this](const QString& path, const snapshot::Facts& facts) { return Record(path, facts); };
}

} // namespace controller
