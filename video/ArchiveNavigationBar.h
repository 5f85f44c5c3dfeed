#pragma once

#include <QWidget>

class CameraArchivePanel;
class QBoxLayout;
class QCalendarWidget;
class QDateTime;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

// The row of the camera window's archive panel for moving by date and by
// picture: a date and time field with a calendar and "Перейти", one picture
// back and forward (while paused), 10 seconds back and forward, and a note
// under them when the archive could not go where it was asked. The field
// takes a whole date and time typed (or pasted) at once, goes there on
// Return as "Перейти" does, and shows the window's current moment (live or
// in the archive) while the operator is not editing it. Placed into `row`;
// its controls work in the archive only. GUI thread.
class ArchiveNavigationBar : public QWidget
{
    Q_OBJECT

public:
    ArchiveNavigationBar(CameraArchivePanel& panel, QBoxLayout* row, QWidget* parent);

    // How far the 10-second buttons and keys move.
    static constexpr double kShiftSeconds = 10;
    // How the field writes a moment.
    static const char* const kTimeFormat;

    // The date and time field as an OLE date, and back.
    static double ToOle(const QDateTime& time);
    static QDateTime FromOle(double ole);
    // A moment typed in the field's form (as a paste may bring it: spaces
    // around it, one or two digits in a part, the seconds left out); an
    // invalid QDateTime when the text is not one.
    static QDateTime Parse(const QString& text);

private:
    void OnStateShown(int state);
    void OnGoTo();
    // The field shows the window's current moment, unless the operator is
    // editing it.
    void FollowCurrent();
    void ShowMoment(double ole);
    void OnDatePicked();
    QPushButton* AddButton(const char* name, const QString& text, const QString& toolTip);

    CameraArchivePanel& m_panel;
    QLineEdit* m_time = nullptr;
    QToolButton* m_calendarButton = nullptr;
    QMenu* m_calendarMenu = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QPushButton* m_goTo = nullptr;
    QPushButton* m_frameBack = nullptr;
    QPushButton* m_frameForward = nullptr;
    QPushButton* m_shiftBack = nullptr;
    QPushButton* m_shiftForward = nullptr;
    QLabel* m_note = nullptr;
    bool m_live = true;
};
