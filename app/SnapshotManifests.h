#pragma once

#include "video/Snapshot.h"

#include <QString>

#include <memory>

namespace evidence {
class ManifestSigner;
}
namespace platform {
class DataProtection;
}

namespace controller {

// Writes the signed manifest beside each snapshot a camera window saves,
// with the installation's key (evidence-key.json beside settings.xml), and
// gives the key's public half to the settings dialog and the station's name
// to clip exports. The key is opened when first needed, and again after a
// failure: a key file moved away or repaired is taken up without a restart.
class SnapshotManifests
{
public:
    SnapshotManifests(QString keyFile, platform::DataProtection& protection, QString programVersion);
    ~SnapshotManifests();
    SnapshotManifests(const SnapshotManifests&) = delete;
    SnapshotManifests& operator=(const SnapshotManifests&) = delete;

    // This station's name in the manifests; empty: the host name.
    void SetStation(const QString& station);
    // The name the manifests give: the station's, else the host name.
    QString Station() const;

    // Signs and writes the manifest of the snapshot at `path`: an empty text
    // when it was written, else why not, in the operator's words (the
    // library's own words go to the log).
    QString Record(const QString& path, const snapshot::Facts& facts);

    // The installation's public key in hex (the key pair is made when there
    // is none), or why it cannot be opened, in the operator's words.
    struct PublicKey
    {
        QString hex;
        QString problem;
    };
    PublicKey OpenPublicKey();

    // A recorder for the window manager that calls Record.
    snapshot::Recorder Recorder();

private:
    // The signer, opened when it is not yet; else null with why not.
    evidence::ManifestSigner* Signer(QString* problem);

    QString m_keyFile;
    platform::DataProtection& m_protection;
    QString m_programVersion;
    QString m_station;
    std::unique_ptr<evidence::ManifestSigner> m_signer;
};

} // namespace controller
