#include "EvidenceSettingsGroup.h"

#include "config/EvidenceFolder.h"
#include "config/LocalText.h"

#include <QFileDialog>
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
    m_editFolder->setPlaceholderText(DefaultEvidenceFolder());
    label->setBuddy(m_editFolder);
    m_buttonChoose = new QPushButton(QString::fromUtf8("…"), this);
    m_buttonChoose->setObjectName(QStringLiteral("pushButtonEvidenceFolder"));
    row->addWidget(m_editFolder, 1);
    row->addWidget(m_buttonChoose);
    layout->addLayout(row);
    auto* keyLabel = new QLabel(tr("Открытый ключ подписи"), this);
    keyLabel->setObjectName(QStringLiteral("labelSigningKey"));
    layout->addWidget(keyLabel);
    m_editKey = new QLineEdit(this);
    m_editKey->setObjectName(QStringLiteral("lineEditSigningKey"));
    m_editKey->setReadOnly(true);
    keyLabel->setBuddy(m_editKey);
    layout->addWidget(m_editKey);
    connect(m_buttonChoose, &QPushButton::clicked, this, &EvidenceSettingsGroup::ChooseFolderClicked);
}

void EvidenceSettingsGroup::SetSettings(const EvidenceSettings& settings)
{
    m_editFolder->setText(FromLocal8Bit(settings.Folder));
}

void EvidenceSettingsGroup::SetSigningKey(const QString& hex, const QString& problem)
{
    const bool known = !hex.isEmpty();
    m_editKey->setText(known ? hex : problem);
    m_editKey->setToolTip(known ? hex : problem);
    m_editKey->setCursorPosition(0);
    m_editKey->setStyleSheet(known ? QString() : QStringLiteral("QLineEdit { color: #c00000; }"));
}

EvidenceSettings EvidenceSettingsGroup::Settings() const
{
    EvidenceSettings settings;
    settings.Folder = ToLocal8Bit(m_editFolder->text().trimmed());
    return settings;
}

void EvidenceSettingsGroup::ChooseFolderClicked()
{
    const QString current = m_editFolder->text().trimmed();
    const QString chosen = QFileDialog::getExistingDirectory(this, tr("Папка снимков и фрагментов"),
                                                             current.isEmpty() ? DefaultEvidenceFolder() : current);
    if (!chosen.isEmpty())
        m_editFolder->setText(QDir::toNativeSeparators(chosen));
}
