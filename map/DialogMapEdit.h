#pragma once

#include "config/GeneralSettings.h"
#include "config/MapRecord.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// The dialog that creates a map or changes the shown one: its name, its
// background (an image or SVG file copied into the maps directory, or a map
// server), whether motion alarms are shown, and which of the configured video
// servers belong to it. It can also ask to delete the map; exec() returns one
// of the Result codes and the caller acts on it.
class DialogMapEdit : public QDialog
{
    Q_OBJECT

public:
    enum Result
    {
        Cancelled = 0,
        Saved = 1,             // the map record holds the new values
        DeleteMap = 2,         // delete the map, keep its image
        DeleteMapAndImage = 3, // delete the map and its image in the maps directory
    };

    // mapsDirectory ends with "/". The map record changes only when the
    // dialog is saved; the settings' server list may change through the
    // settings dialog even when this one is then cancelled.
    DialogMapEdit(MapRecord& map, GeneralSettings& settings, const QString& mapsDirectory, bool newMap,
                  QWidget* parent = nullptr);

private slots:
    void SlotChooseMapFileClicked();
    void SlotSaveDataClicked();
    void SlotCancelClicked();
    void SlotCheckShowAlarmsDMToggled(bool on);
    void SlotAppSettingsClicked();
    void SlotRadioZM5Clicked();
    void SlotRadioFileSelectClicked();
    void SlotButtonDeleteMapClicked();

private:
    void BuildWidgets();
    void FillControls();
    void FillServerList();
    void CollectChosenServers();
    void EnableSourceWidgets(bool file);
    bool AcceptsName(const QString& name);
    // A path typed into the image field (rather than chosen with the file
    // dialog) becomes the image to copy; false (said to the user) when no
    // readable image file is there.
    bool TakeTypedImage();
    // Puts the map's image into the maps directory under that file name,
    // replacing an older one; false (said to the user) when it cannot.
    bool PlaceImage(const QString& targetImage);

    MapRecord& m_map;
    MapRecord m_working;
    GeneralSettings& m_settings;
    const QString m_mapsDirectory;
    const bool m_newMap;
    QString m_imageFileName;
    QString m_imageSourcePath;
    bool m_imageChosen = false; // a file was chosen in this dialog

    QLabel* m_labelMapName = nullptr;
    QLineEdit* m_editMapName = nullptr;
    QGroupBox* m_groupSource = nullptr;
    QRadioButton* m_radioFile = nullptr;
    QLabel* m_labelFilePath = nullptr;
    QLineEdit* m_editFilePath = nullptr;
    QPushButton* m_buttonChooseFile = nullptr;
    QLabel* m_labelCopyNote = nullptr;
    QRadioButton* m_radioZM5 = nullptr;
    QLineEdit* m_editZM5Server = nullptr;
    QLineEdit* m_editZM5Port = nullptr;
    QLineEdit* m_editLat1 = nullptr;
    QLineEdit* m_editLon1 = nullptr;
    QLineEdit* m_editLat2 = nullptr;
    QLineEdit* m_editLon2 = nullptr;
    QPushButton* m_buttonZM5Coordinates = nullptr;
    QGroupBox* m_groupOrlo = nullptr;
    QCheckBox* m_checkShowAlarmsDM = nullptr;
    QListWidget* m_listServers = nullptr;
    QPushButton* m_buttonAppSettings = nullptr;
    QPushButton* m_buttonDeleteMap = nullptr;
    QPushButton* m_buttonSave = nullptr;
    QPushButton* m_buttonCancel = nullptr;
};
