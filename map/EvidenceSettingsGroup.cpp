/*
 * Builds the controls that edit the evidence folder and show the signing key, and moves values
 * between them and their owner. SetSettings fills the folder field and Settings reads it back, so
 * the text of that field is the only copy of the folder held here. The key takes a separate path:
 * SetSigningKey puts it into read-only fields, and Settings returns nothing of it.
 */
#include "EvidenceSettingsGroup.h"

#include "config/EvidenceFolder.h"
#include "config/LocalText.h"
#include "evidence/KeyFingerprint.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EvidenceSettingsGroup::EvidenceSettingsGroup(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("groupBoxEvidence"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Папка снимков и фрагментов"), this);
    layout->addWidget(label);
    auto* row = new QHBoxLayout();
    m_editFolder = new QLineEdit(this);
    m_editFolder->setObjectName(QStringLiteral("lineEditEvidenceFolder"));
    // The default is only a placeholder: an unset folder stays an empty text, and Settings()
    // returns it empty instead of fixing the default in the settings.
    m_editFolder->setPlaceholderText(DefaultEvidenceFolder());
    label->setBuddy(m_editFolder);
    m_buttonChoose = new QPushButton(QString::fromUtf8("…"), this);
    m_buttonChoose->setObjectName(QStringLiteral("pushButtonEvidenceFolder"));
    row->addWidget(m_editFolder, 1);
    row->addWidget(m_buttonChoose);
    layout->addLayout(row);
    // The key with its fingerprint beside it: the key's short form, which
    // orlo-probe --verify prints for the key that signed a file, to be
    // compared by eye, so wide enough to be read whole in any font.
    auto* keys = new QGridLayout();
    auto* keyLabel = new QLabel(tr("Открытый ключ подписи"), this);
    keyLabel->setObjectName(QStringLiteral("labelSigningKey"));
    m_editKey = new QLineEdit(this);
    m_editKey->setObjectName(QStringLiteral("lineEditSigningKey"));
    m_editKey->setReadOnly(true);
    keyLabel->setBuddy(m_editKey);
    m_labelFingerprint = new QLabel(tr("Отпечаток ключа"), this);
    m_labelFingerprint->setObjectName(QStringLiteral("labelSigningKeyFingerprint"));
    m_editFingerprint = new QLineEdit(this);
    m_editFingerprint->setObjectName(QStringLiteral("lineEditSigningKeyFingerprint"));
    m_editFingerprint->setReadOnly(true);
    // A fingerprint of a key of full length is made only for its shape: every character but the
    // colons becomes d, so 3f:a1 would be measured as dd:dd. Two more d's in the width leave some
    // room around the text.
    QString widest = evidence::KeyFingerprint(QString(evidence::kPublicKeyHexDigits, QChar('0')));
    for (QChar& c : widest)
        if (c != QChar(':'))
            c = QChar('d');
    m_editFingerprint->setMinimumWidth(QFontMetrics(m_editFingerprint->font()).horizontalAdvance(widest + "dd"));
    m_labelFingerprint->setBuddy(m_editFingerprint);
    keys->addWidget(keyLabel, 0, 0);
    keys->addWidget(m_editKey, 1, 0);
    keys->addWidget(m_labelFingerprint, 0, 1);
    keys->addWidget(m_editFingerprint, 1, 1);
    keys->setColumnStretch(0, 1);
    layout->addLayout(keys);
    connect(m_buttonChoose, &QPushButton::clicked, this, &EvidenceSettingsGroup::ChooseFolderClicked);
}

void EvidenceSettingsGroup::SetSettings(const EvidenceSettings& settings)
{
    m_editFolder->setText(FromLocal8Bit(settings.Folder));
}

void EvidenceSettingsGroup::SetSigningKey(const QString& hex, const QString& problem)
{
    // An empty hex is the only sign of a missing key; the problem text is ignored when a key is
    // given.
    const bool known = !hex.isEmpty();
    m_editKey->setText(known ? hex : problem);
    m_editKey->setToolTip(known ? hex : problem);
    // setText leaves the cursor at the end, which would scroll a long key to its tail; from
    // position 0 its beginning shows.
    m_editKey->setCursorPosition(0);
    m_editKey->setStyleSheet(known ? QString() : QStringLiteral("QLineEdit { color: #c00000; }"));
    // Without a key the reason has the whole width.
    const QString fingerprint = evidence::KeyFingerprint(hex);
    m_editFingerprint->setText(fingerprint);
    m_editFingerprint->setToolTip(fingerprint);
    m_editFingerprint->setCursorPosition(0);
    m_labelFingerprint->setVisible(known);
    m_editFingerprint->setVisible(known);
}

EvidenceSettings EvidenceSettingsGroup::Settings() const
{
    EvidenceSettings settings;
    // A text of spaces alone becomes empty, which stands for the default folder.
    settings.Folder = ToLocal8Bit(m_editFolder->text().trimmed());
    return settings;
}

void EvidenceSettingsGroup::ChooseFolderClicked()
{
    const QString current = m_editFolder->text().trimmed();
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Папка снимков и фрагментов"),
                                                             current.isEmpty() ? DefaultEvidenceFolder() : current);
    // A cancelled dialog returns an empty string, and the field keeps what was typed.
    if (!chosen.isEmpty())
        m_editFolder->setText(QDir::toNativeSeparators(chosen));
}
