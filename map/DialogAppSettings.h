#pragma once

#include "config/GeneralSettings.h"

#include <QDialog>

class EvidenceSettingsGroup;
class JournalSettingsGroup;
class OrloTableModel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QVBoxLayout;

// The program settings: how camera state shows on the map, closing camera
// windows on a map change, the default video window size, loading the last
// map at start-up, archive controls, the list of video servers, and (in a
// column of its own) the event journal and the plate watch list. Edits a
// working copy; the caller's record is replaced only on Save (exec() gives
// 1), Cancel or closing gives 0 and leaves it as it was.
class DialogAppSettings : public QDialog
{
    Q_OBJECT

public:
    enum Mode
    {
        ModeFull = 0,
        // Opened from the map dialog: only the server list and the start-up
        // map check box can be changed.
        ModeServerList = 1,
    };

    DialogAppSettings(GeneralSettings& settings, int mode, QWidget* parent = nullptr);

    // The installation's public signing key in hex, or why it cannot be
    // opened (shown read-only beside the evidence folder; not in
    // ModeServerList).
    void SetSigningKey(const QString& hex, const QString& problem);

private slots:
    void RadioButtonCSCircleClicked();
    void RadioButtonCSColorClicked();
    void RadioButtonCSNoneClicked();
    void CheckboxRemoveVideoToggled(bool on);
    void CheckboxLoadLatestMapToggled(bool on);
    void CheckboxEnableArchiveControls(bool on);
    void AddServerClicked();
    void DelServerClicked();
    void SaveDataClicked();
    void CancelClicked();

private:
    void SetupForm();
    void SetupStateIndication(QVBoxLayout* layout);
    void SetupServers(QVBoxLayout* layout);
    void SetupWindowOptions(QVBoxLayout* layout);
    void SetupButtons(QVBoxLayout* layout);
    void ApplyMode();
    void FillControls();
    void Connect();

    GeneralSettings& m_settings;
    GeneralSettings m_working;
    int m_mode;
    OrloTableModel* m_model;

    QGroupBox* m_groupStateIndication = nullptr;
    QRadioButton* m_radioCircle = nullptr;
    QRadioButton* m_radioColor = nullptr;
    QRadioButton* m_radioNone = nullptr;
    QGroupBox* m_groupServers = nullptr;
    QTableView* m_tableServers = nullptr;
    QLineEdit* m_editAddress = nullptr;
    QLineEdit* m_editPort = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QPushButton* m_buttonAddServer = nullptr;
    QPushButton* m_buttonDelServers = nullptr;
    QCheckBox* m_checkRemoveVideo = nullptr;
    QLabel* m_labelSize = nullptr;
    QLineEdit* m_editWidth = nullptr;
    QLabel* m_labelCross = nullptr;
    QLineEdit* m_editHeight = nullptr;
    QCheckBox* m_checkLoadLatestMap = nullptr;
    QCheckBox* m_checkArchive = nullptr;
    QPushButton* m_buttonSave = nullptr;
    QPushButton* m_buttonCancel = nullptr;
    JournalSettingsGroup* m_journal = nullptr;   // not in ModeServerList
    EvidenceSettingsGroup* m_evidence = nullptr; // not in ModeServerList
};
