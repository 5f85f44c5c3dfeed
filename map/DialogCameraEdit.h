#pragma once

#include "config/MapRecord.h"

#include <QColor>
#include <QDialog>
#include <QImage>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QtColorPicker;

// The modal dialog that sets the properties of one camera icon: its number,
// information text, icon type, angle, colour, opacity, size and whether its
// window opens on an alarm or a new licence plate. It edits the given record
// in place while the controls change (the caller discards the record unless
// exec() returns 1) and shows a preview of the icon.
//
// A new camera (number 0) starts with the values of the camera saved last in
// this run of the program, its number and information text left empty.
class DialogCameraEdit : public QDialog
{
    Q_OBJECT

public:
    explicit DialogCameraEdit(MapCamera* camera, QWidget* parent = nullptr);
    ~DialogCameraEdit() override;

    // Resets the values a new camera starts with to the record defaults. For
    // tests only, so that each one starts from the same state; the program
    // keeps the values for its whole run and never calls this.
    static void ForgetRememberedCamera();

private slots:
    void ChangedSliderAngle(int val);
    void ChangedSliderAlpha(int val);
    void ChangedSliderSize(int val);
    void ChangedColor(QColor color);
    void ToggledRadioCameraIcon(bool toggled);
    void CheckBoxShowOnAlarmToggled(bool on);
    void CheckBoxShowOnNewAutoPlateToggled(bool on);
    void SaveDataClicked();
    void CancelClicked();

private:
    void BuildWidgets();
    void FillControls();
    void ConnectSignals();
    void UpdatePreview();

    MapCamera* m_camera;
    QImage m_iconPlain;  // type 0
    QImage m_iconCircle; // type 1

    QLineEdit* m_editNumber = nullptr;
    QLineEdit* m_editInfo = nullptr;
    QRadioButton* m_radioCameraPlain = nullptr;
    QRadioButton* m_radioCameraPlainCircle = nullptr;
    QSlider* m_sliderCameraAngle = nullptr;
    QtColorPicker* m_pushButtonColorPicker = nullptr;
    QSlider* m_sliderCameraAlpha = nullptr;
    QSlider* m_sliderCameraScale = nullptr;
    QCheckBox* m_checkBoxShowOnAlarm = nullptr;
    QCheckBox* m_checkBoxShowOnNewAutoPlate = nullptr;
    QLabel* m_labelImage = nullptr;
    QPushButton* m_buttonSave = nullptr;
    QPushButton* m_buttonCancel = nullptr;
};
