#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class CameraArchivePanel;
class QWidget;

// The keys of a camera window, while it is the active window: Space pauses
// and plays the archive, Left and Right step one picture while it is
// paused, Shift+Left and Shift+Right move it 10 seconds, F11 turns full
// screen on and off (back to the geometry the window had), Ctrl+W closes
// the window as its close button does. A control the operator reached
// with Tab keeps its own Space, Left and Right (a button is pressed, a
// slider moved), and a text field keeps every key it edits with. Installed
// on the window once its controls exist.
class CameraWindowKeys : public QObject
{
    Q_OBJECT

public:
    CameraWindowKeys(QWidget* window, CameraArchivePanel& panel);

    void ToggleFullScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddKey(int key, void (CameraWindowKeys::*action)());
    void TogglePlay();
    void StepBack();
    void StepForward();
    void ShiftBack();
    void ShiftForward();
    void Close();

    QWidget* m_window;
    CameraArchivePanel& m_panel;
    // The control that took the focus from Tab or Shift+Tab, if any.
    QPointer<QObject> m_tabbedTo;
    // The geometry before F11 turned full screen on (null otherwise).
    QRect m_normalGeometry;
};
