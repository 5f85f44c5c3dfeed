#pragma once

#include "config/GeneralSettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The settings dialog's column for the event journal: where it is kept (this
// computer's file or a PostgreSQL database shared by the site's stations),
// this station's name, how many days events are kept, and the plate watch
// list with its notes and sound.
class JournalSettingsGroup : public QWidget
{
    Q_OBJECT

public:
    explicit JournalSettingsGroup(QWidget* parent = nullptr);

    void SetSettings(const JournalSettings& settings);
    // The settings as the controls hold them now.
    JournalSettings Settings() const;

private slots:
    void StoreChosen();
    void AddPlateClicked();
    void DeletePlatesClicked();

private:
    void SetupStore();
    void SetupWatchList();
    void AppendPlate(const QString& plate, const QString& note);

    QGroupBox* m_groupJournal = nullptr;
    QComboBox* m_comboStore = nullptr;
    QLineEdit* m_editHost = nullptr;
    QSpinBox* m_spinPort = nullptr;
    QLineEdit* m_editDatabase = nullptr;
    QLineEdit* m_editUser = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QLineEdit* m_editStation = nullptr;
    QSpinBox* m_spinRetention = nullptr;
    QGroupBox* m_groupWatch = nullptr;
    QTableWidget* m_tablePlates = nullptr;
    QLineEdit* m_editPlate = nullptr;
    QLineEdit* m_editNote = nullptr;
    QPushButton* m_buttonAddPlate = nullptr;
    QPushButton* m_buttonDeletePlates = nullptr;
    QCheckBox* m_checkSound = nullptr;
};
