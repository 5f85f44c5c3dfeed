#pragma once

#include <QDialog>

class IDialogCameraViewManager;
class QLabel;
class QPushButton;
class QSlider;

// The small pan-tilt control a camera window opens over the bottom-right
// corner of its picture: four direction buttons that move the camera while
// held down, and sliders for the horizontal and vertical speed. A command
// the server does not confirm is said under them (the dialog grows
// downwards for it, the buttons staying where they are) until a move is
// confirmed. It talks only to the window manager.
class DialogCameraTele : public QDialog
{
    Q_OBJECT

public:
    DialogCameraTele(IDialogCameraViewManager* manager, int camera, QWidget* parent);

    int Camera() const { return m_camera; }
    QPushButton* ButtonUp() const { return m_buttonUp; }
    QPushButton* ButtonDown() const { return m_buttonDown; }
    QPushButton* ButtonLeft() const { return m_buttonLeft; }
    QPushButton* ButtonRight() const { return m_buttonRight; }
    QSlider* SliderHorizontal() const { return m_sliderH; }
    QSlider* SliderVertical() const { return m_sliderV; }

private:
    void SetupForm();
    // A PTZ command of the window manager for this camera.
    void Send(int command);
    void SetSpeed(int axis, int value);
    void ShowFailure(bool failed);

    IDialogCameraViewManager* m_manager;
    int m_camera;
    int m_horizontalSpeed = 0;
    int m_verticalSpeed = 0;
    QPushButton* m_buttonUp = nullptr;
    QPushButton* m_buttonLeft = nullptr;
    QPushButton* m_buttonDown = nullptr;
    QPushButton* m_buttonRight = nullptr;
    QSlider* m_sliderH = nullptr;
    QSlider* m_sliderV = nullptr;
    QLabel* m_failure = nullptr;
};
