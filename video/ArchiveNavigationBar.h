#pragma once

#include <QWidget>

class CameraArchivePanel;
class QBoxLayout;
class QDateTime;
class QDateTimeEdit;
class QLabel;
class QPushButton;

// The row of the camera window's archive panel for moving by date and by
// picture: a date and time with a calendar and "Перейти", one picture back
// and forward (while paused), 10 seconds back and forward, and a note under
// them when the archive could not go where it was asked. Placed into `row`;
// its controls work in the archive only. GUI thread.
class ArchiveNavigationBar : public QWidget
{
    Q_OBJECT

public:
    ArchiveNavigationBar(CameraArchivePanel& panel, QBoxLayout* row, QWidget* parent);

    // How far the 10-second buttons and keys move.
    static constexpr double kShiftSeconds = 10;

    // The date and time field as an OLE date, and back.
    static double ToOle(const QDateTime& time);
    static QDateTime FromOle(double ole);

private:
    void OnStateShown(int state);
    void OnGoTo();
    QPushButton* AddButton(const char* name, const QString& text, const QString& toolTip);

    CameraArchivePanel& m_panel;
    QDateTimeEdit* m_time = nullptr;
    QPushButton* m_goTo = nullptr;
    QPushButton* m_frameBack = nullptr;
    QPushButton* m_frameForward = nullptr;
    QPushButton* m_shiftBack = nullptr;
    QPushButton* m_shiftForward = nullptr;
    QLabel* m_note = nullptr;
    bool m_live = true;
};
