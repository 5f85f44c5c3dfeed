#pragma once

#include "config/GeneralSettings.h"

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;

// The settings dialog's group for snapshots and exported pieces of video:
// the folder they go to, typed or chosen with "…" (empty: the default
// folder, shown greyed in the field), and the installation's public signing
// key, which the manifests beside them are checked against (read-only, to
// be copied), with its fingerprint beside it.
class EvidenceSettingsGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit EvidenceSettingsGroup(QWidget* parent = nullptr);

    void SetSettings(const EvidenceSettings& settings);
    // The settings as the controls hold them now.
    EvidenceSettings Settings() const;
    // The public key in hex and its fingerprint, or (without a key) why the
    // key cannot be opened and no fingerprint.
    void SetSigningKey(const QString& hex, const QString& problem);

private slots:
    void ChooseFolderClicked();

private:
    QLineEdit* m_editFolder = nullptr;
    QPushButton* m_buttonChoose = nullptr;
    QLineEdit* m_editKey = nullptr;
    QLabel* m_labelFingerprint = nullptr;
    QLineEdit* m_editFingerprint = nullptr;
};
