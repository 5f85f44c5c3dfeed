#include "ArchiveNavigationBar.h"

#include "utils/OleTime.h"
#include "video/CameraArchivePanel.h"
#include "video/IDialogCameraViewManager.h"

#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");

} // namespace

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

    // Times are shown as the server gives them, with no zone applied.
    m_time = new QDateTimeEdit(this);
    m_time->setObjectName(QStringLiteral("dateTimeArchiveGoTo"));
    m_time->setTimeSpec(Qt::UTC);
    m_time->setDisplayFormat(kTimeFormat);
    m_time->setCalendarPopup(true);
    controls->addWidget(m_time);
    m_goTo = new QPushButton(tr("Перейти"), this);
    m_goTo->setObjectName(QStringLiteral("buttonArchiveGoTo"));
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
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_note->setMinimumHeight(m_note->fontMetrics().height());
    column->addWidget(m_note);
    row->addWidget(this);

    connect(m_goTo, &QPushButton::clicked, this, &ArchiveNavigationBar::OnGoTo);
    connect(m_frameBack, &QPushButton::clicked, this, [this] { m_panel.Step(false); });
    connect(m_frameForward, &QPushButton::clicked, this, [this] { m_panel.Step(true); });
    connect(m_shiftBack, &QPushButton::clicked, this, [this] { m_panel.Shift(-kShiftSeconds); });
    connect(m_shiftForward, &QPushButton::clicked, this, [this] { m_panel.Shift(kShiftSeconds); });
    connect(&m_panel, &CameraArchivePanel::StateShown, this, &ArchiveNavigationBar::OnStateShown);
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
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(text) + 16);
    return button;
}

double ArchiveNavigationBar::ToOle(const QDateTime& time)
{
    return utils::MsSince1970ToOle(time.toMSecsSinceEpoch());
}

QDateTime ArchiveNavigationBar::FromOle(double ole)
{
    return QDateTime::fromMSecsSinceEpoch(utils::OleToMsSince1970(ole), Qt::UTC);
}

void ArchiveNavigationBar::OnStateShown(int state)
{
    const bool live = state == ArchiveLive;
    for (QWidget* w : {static_cast<QWidget*>(m_time), static_cast<QWidget*>(m_goTo), static_cast<QWidget*>(m_shiftBack),
                       static_cast<QWidget*>(m_shiftForward)})
        w->setEnabled(!live);
    m_frameBack->setEnabled(state == ArchivePaused);
    m_frameForward->setEnabled(state == ArchivePaused);
    // Entering the archive, the field starts at the moment it shows.
    if (m_live && !live) {
        const double at = m_panel.ArchiveCurrent() > 0 ? m_panel.ArchiveCurrent() : m_panel.To();
        if (at > 0)
            m_time->setDateTime(FromOle(at));
    }
    if (live) {
        m_note->clear();
        m_note->setToolTip(QString());
    }
    m_live = live;
}

void ArchiveNavigationBar::OnGoTo()
{
    const QString note = m_panel.GoTo(ToOle(m_time->dateTime()));
    m_note->setText(note);
    m_note->setToolTip(note);
}
