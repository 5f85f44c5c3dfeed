/*
 * Turns typed dates, calendar picks and button clicks into moves of a CameraArchivePanel, and
 * shows the panel's current moment in a text field. Requests go straight to the panel's GoTo, Step
 * and Shift; news comes back through its StateShown and LabelsUpdated signals, which enable the
 * controls and refresh the field. The field's focus and its modified flag together decide whether
 * a refresh may overwrite the text, so code that sets the text must also leave the flag right.
 * m_live holds the state shown last, so that entering the archive can be told from a change within
 * it. Moments are handled as UTC throughout, which keeps the server's times unshifted.
 */
#include "ArchiveNavigationBar.h"

#include "utils/OleTime.h"
#include "video/CameraArchivePanel.h"
#include "video/IDialogCameraViewManager.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidgetAction>

const char* const ArchiveNavigationBar::kTimeFormat = "dd.MM.yyyy HH:mm:ss";

ArchiveNavigationBar::ArchiveNavigationBar(CameraArchivePanel& panel, QBoxLayout* row, QWidget* parent)
    : QWidget(parent), m_panel(panel)
{
    setObjectName(QStringLiteral("archiveNavigationBar"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(5, 0, 5, 0);
    auto* controls = new QHBoxLayout();
    controls->setSpacing(6);
    column->addLayout(controls);

    // Times are shown as the server gives them, with no zone applied. The
    // field is plain text: a moment is typed or pasted whole, not part by
    // part.
    m_time = new QLineEdit(this);
    m_time->setObjectName(QStringLiteral("dateTimeArchiveGoTo"));
    m_time->setPlaceholderText(tr("ДД.ММ.ГГГГ ЧЧ:ММ:СС"));
    m_time->setToolTip(tr("Дата и время: ДД.ММ.ГГГГ ЧЧ:ММ:СС, переход по Enter"));
    m_time->setAccessibleName(tr("Дата и время"));
    m_time->setMinimumWidth(m_time->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16);
    controls->addWidget(m_time);

    m_calendarButton = new QToolButton(this);
    m_calendarButton->setObjectName(QStringLiteral("buttonArchiveCalendar"));
    m_calendarButton->setText(QString::fromUtf8("▾"));
    m_calendarButton->setToolTip(tr("Календарь"));
    m_calendarButton->setAccessibleName(tr("Календарь"));
    m_calendarButton->setPopupMode(QToolButton::InstantPopup);
    m_calendarMenu = new QMenu(m_calendarButton);
    m_calendar = new QCalendarWidget(m_calendarMenu);
    m_calendar->setObjectName(QStringLiteral("calendarArchiveGoTo"));
    auto* calendarAction = new QWidgetAction(m_calendarMenu);
    calendarAction->setDefaultWidget(m_calendar);
    m_calendarMenu->addAction(calendarAction);
    m_calendarButton->setMenu(m_calendarMenu);
    controls->addWidget(m_calendarButton);

    m_goTo = new QPushButton(tr("Перейти"), this);
    m_goTo->setObjectName(QStringLiteral("buttonArchiveGoTo"));
    // In a dialog, an auto-default button can be pressed by Return typed elsewhere; Return in the
    // field already reaches OnGoTo by its own signal.
    m_goTo->setAutoDefault(false);
    controls->addWidget(m_goTo);
    m_shiftBack = AddButton("buttonArchiveShiftBack", QStringLiteral("«10"), tr("10 секунд назад"));
    m_frameBack = AddButton("buttonArchiveFrameBack", QString::fromUtf8("|◀"), tr("Кадр назад"));
    m_frameForward = AddButton("buttonArchiveFrameForward", QString::fromUtf8("▶|"), tr("Кадр вперёд"));
    m_shiftForward = AddButton("buttonArchiveShiftForward", QStringLiteral("10»"), tr("10 секунд вперёд"));
    for (QPushButton* button : {m_shiftBack, m_frameBack, m_frameForward, m_shiftForward})
        controls->addWidget(button);
    controls->addStretch(1);

    // One line always, so that the panel's height does not change with it;
    // a narrow window cuts the text, and the tip keeps it whole.
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("labelArchiveNote"));
    // Ignored width: a long note must not widen the window.
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_note->setMinimumHeight(m_note->fontMetrics().height());
    column->addWidget(m_note);
    row->addWidget(this);

    connect(m_goTo, &QPushButton::clicked, this, &ArchiveNavigationBar::OnGoTo);
    connect(m_time, &QLineEdit::returnPressed, this, &ArchiveNavigationBar::OnGoTo);
    connect(m_calendar, &QCalendarWidget::clicked, this, &ArchiveNavigationBar::OnDatePicked);
    connect(m_calendar, &QCalendarWidget::activated, this, &ArchiveNavigationBar::OnDatePicked);
    // The calendar opens on the day in the field, or keeps its last selection when the text is no
    // valid moment. setSelectedDate emits neither clicked nor activated, so opening the menu does
    // not count as a pick.
    connect(m_calendarMenu, &QMenu::aboutToShow, this, [this] {
        const QDateTime at = Parse(m_time->text());
        if (at.isValid())
            m_calendar->setSelectedDate(at.date());
    });
    connect(m_frameBack, &QPushButton::clicked, this, [this] { m_panel.Step(false); });
    connect(m_frameForward, &QPushButton::clicked, this, [this] { m_panel.Step(true); });
    connect(m_shiftBack, &QPushButton::clicked, this, [this] { m_panel.Shift(-kShiftSeconds); });
    connect(m_shiftForward, &QPushButton::clicked, this, [this] { m_panel.Shift(kShiftSeconds); });
    connect(&m_panel, &CameraArchivePanel::StateShown, this, &ArchiveNavigationBar::OnStateShown);
    connect(&m_panel, &CameraArchivePanel::LabelsUpdated, this, &ArchiveNavigationBar::FollowCurrent);
    // Last, when every control exists. The panel may be in the archive already; as m_live starts
    // true, the field is then filled just as on entering it.
    OnStateShown(m_panel.State());
}

QPushButton* ArchiveNavigationBar::AddButton(const char* name, const QString& text, const QString& toolTip)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setAutoDefault(false);
    button->setMaximumHeight(26);
    // Keeps the button close to its caption, where the default style would give short captions a
    // much wider button.
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(text) + 16);
    return button;
}

// The milliseconds are counted in UTC, so the argument must carry Qt::UTC, as the results of Parse
// and FromOle do; a local time would be moved by its zone offset.
double ArchiveNavigationBar::ToOle(const QDateTime& time)
{
    return utils::MsSince1970ToOle(time.toMSecsSinceEpoch());
}

QDateTime ArchiveNavigationBar::FromOle(double ole)
{
    return QDateTime::fromMSecsSinceEpoch(utils::OleToMsSince1970(ole), Qt::UTC);
}

QDateTime ArchiveNavigationBar::Parse(const QString& text)
{
    // Day, month, year, then hours, minutes and seconds, parted by anything
    // but digits.
    static const QRegularExpression form(QStringLiteral(
        "^\\s*(\\d{1,2})\\D(\\d{1,2})\\D(\\d{4})(?:[\\sT,]+(\\d{1,2})\\D(\\d{1,2})(?:\\D(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return QDateTime();
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // Parts left out are captured as empty strings, which toInt() makes 0: "5.3.2024 7:08" gives
    // 07:08:00 and "5.3.2024" gives midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only the number of digits, so 31.02.2024 or 25:00 gets this far and is
    // turned away here.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

void ArchiveNavigationBar::ShowMoment(double ole)
{
    // The panel's moments are 0 until it is told one; the field then keeps its text.
    if (ole > 0)
        m_time->setText(FromOle(ole).toString(QString::fromLatin1(kTimeFormat)));
}

// Runs on each LabelsUpdated. The focus test alone would lose text that was typed and then left,
// so edited text also stays until OnGoTo accepts it or the window enters or leaves the archive.
void ArchiveNavigationBar::FollowCurrent()
{
    // What the operator is typing stays.
    if (m_time->hasFocus() || m_time->isModified())
        return;
    ShowMoment(m_live ? m_panel.LiveCurrent() : m_panel.ArchiveCurrent());
}

void ArchiveNavigationBar::OnStateShown(int state)
{
    const bool live = state == ArchiveLive;
    for (QWidget* w :
         {static_cast<QWidget*>(m_time), static_cast<QWidget*>(m_calendarButton), static_cast<QWidget*>(m_goTo),
          static_cast<QWidget*>(m_shiftBack), static_cast<QWidget*>(m_shiftForward)})
        w->setEnabled(!live);
    // CameraArchivePanel::Step refuses in any state but paused, so the buttons are offered only
    // then.
    m_frameBack->setEnabled(state == ArchivePaused);
    m_frameForward->setEnabled(state == ArchivePaused);
    // Entering the archive, the field starts at the moment it shows.
    if (m_live && !live) {
        // Without a cursor yet, the end of the archive is the starting point.
        const double at = m_panel.ArchiveCurrent() > 0 ? m_panel.ArchiveCurrent() : m_panel.To();
        // ShowMoment changes nothing when the moment is not known, so the flag is cleared here as
        // well; an old edit would otherwise keep FollowCurrent out.
        m_time->setModified(false);
        ShowMoment(at);
    }
    if (live) {
        m_note->clear();
        m_note->setToolTip(QString());
        m_time->setModified(false);
        ShowMoment(m_panel.LiveCurrent());
    }
    // Stored last, because the test for entering the archive needs the previous state.
    m_live = live;
}

// A pick only fills the field; the archive moves when the operator confirms with Return or the
// button.
void ArchiveNavigationBar::OnDatePicked()
{
    // The day picked, at the time of day the field holds.
    const QDateTime shown = Parse(m_time->text());
    // Midnight when the field holds no valid moment.
    const QTime time = shown.isValid() ? shown.time() : QTime(0, 0);
    m_time->setText(QDateTime(m_calendar->selectedDate(), time, Qt::UTC).toString(QString::fromLatin1(kTimeFormat)));
    // setText() has just cleared the flag. Setting it marks the pick as an edit, so that
    // FollowCurrent does not overwrite it before it is used.
    m_time->setModified(true);
    m_calendarMenu->close();
    m_time->setFocus();
}

void ArchiveNavigationBar::OnGoTo()
{
    const QDateTime at = Parse(m_time->text());
    QString note;
    // The same test GoTo makes for known bounds. When it fails, GoTo returns without asking the
    // manager whatever the time, so the 0 passed below never becomes a seek.
    const bool recorded = m_panel.From() > 0 && m_panel.From() < m_panel.To();
    if (!at.isValid() && !recorded) {
        // Nothing recorded to go to, whatever the field says.
        note = m_panel.GoTo(0);
    } else if (!at.isValid()) {
        note = tr("Неверные дата и время: нужно ДД.ММ.ГГГГ ЧЧ:ММ:СС");
    } else {
        note = m_panel.GoTo(ToOle(at));
        // Shown as the field writes it; it follows the window again.
        m_time->setText(at.toString(QString::fromLatin1(kTimeFormat)));
        // After Return the field still has the focus, so FollowCurrent resumes only when the focus
        // moves on.
        m_time->setModified(false);
    }
    m_note->setText(note);
    m_note->setToolTip(note);
}
