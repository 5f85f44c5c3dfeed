/*
 * Turns what the operator types, ticks and picks into a journal::Filter. A change in the widgets
 * restarts one timer; its timeout, like Enter in a text field, leads to ApplyNow(), which marks an
 * unreadable camera list and sends FilterChanged only when ReadFilter() succeeds. The conditions
 * are held in the widgets alone, so the filter is built anew at each reading. The two groups of
 * widgets stand side by side or one above the other, depending on the bar's width.
 */
#include "JournalFilterBar.h"

#include "journalview/JournalFormat.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace journalview {

namespace {

// The values are positions in m_searchIn and are compared with its currentIndex(), so the items
// must be inserted at these same numbers.
enum SearchIn
{
    SearchPlate = 0,
    SearchText = 1,
};

// The journal's times are the wall clock with no zone: the edits hold them
// as UTC, so that nothing shifts them.
QDateTimeEdit* MakeTimeEdit(const QTime& time, const QString& objectName, QWidget* parent)
{
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(objectName);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    edit->setCalendarPopup(true);
    edit->setDateTime(QDateTime(QDate::currentDate(), time, Qt::UTC));
    // Off until the box beside it is ticked; MakeTimeRange() connects the two.
    edit->setEnabled(false);
    return edit;
}

} // namespace

JournalFilterBar::JournalFilterBar(QWidget* parent)
    : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)), m_debounce(new QTimer(this))
{
    // Each start() puts the timeout off by the full interval, so a burst gives one filter: changes
    // at 0, 100 and 300 ms are applied at 700 ms.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    connect(m_debounce, &QTimer::timeout, this, &JournalFilterBar::ApplyNow);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_timeRange = MakeTimeRange();
    m_conditions = MakeConditions();
    m_layout->addWidget(m_timeRange);
    m_layout->addWidget(m_conditions, 1);
    // Narrower than both groups side by side, the bar puts them one above
    // the other (FitToWidth); it may be made that narrow.
    setMinimumWidth(std::max(m_timeRange->minimumSizeHint().width(), m_conditions->minimumSizeHint().width()));
    // The height is held to the layout's hint, which grows when the groups are stacked.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* JournalFilterBar::MakeTimeRange()
{
    auto* group = new QWidget(this);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    m_fromOn = new QCheckBox(tr("с"), group);
    m_fromOn->setObjectName(QStringLiteral("journalFromOn"));
    m_from = MakeTimeEdit(QTime(0, 0), QStringLiteral("journalFrom"), group);
    m_toOn = new QCheckBox(tr("по"), group);
    m_toOn->setObjectName(QStringLiteral("journalToOn"));
    m_to = MakeTimeEdit(QTime(23, 59, 59), QStringLiteral("journalTo"), group);
    for (QWidget* widget : {static_cast<QWidget*>(m_fromOn), static_cast<QWidget*>(m_from),
                            static_cast<QWidget*>(m_toOn), static_cast<QWidget*>(m_to)})
        layout->addWidget(widget);
    // On a line of its own (a narrow bar) the range keeps to the left.
    layout->addStretch(1);
    connect(m_fromOn, &QCheckBox::toggled, m_from, &QWidget::setEnabled);
    connect(m_toOn, &QCheckBox::toggled, m_to, &QWidget::setEnabled);
    // Ticking a box changes the filter even if the time beside it stays the same. The overload
    // without arguments is picked because it keeps the interval set in the constructor.
    for (QCheckBox* box : {m_fromOn, m_toOn})
        connect(box, &QCheckBox::toggled, m_debounce, qOverload<>(&QTimer::start));
    for (QDateTimeEdit* edit : {m_from, m_to})
        connect(edit, &QDateTimeEdit::dateTimeChanged, m_debounce, qOverload<>(&QTimer::start));
    return group;
}

QWidget* JournalFilterBar::MakeConditions()
{
    auto* group = new QWidget(this);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* camerasLabel = new QLabel(tr("Камеры:"), group);
    m_cameras = new QLineEdit(group);
    m_cameras->setObjectName(QStringLiteral("journalCameras"));
    m_cameras->setPlaceholderText(tr("все"));
    m_cameras->setToolTip(tr("Номера камер, например 1-8, 12"));
    m_cameras->setMinimumWidth(m_cameras->fontMetrics().horizontalAdvance(QStringLiteral("1-8, 12, 20")) + 16);
    camerasLabel->setBuddy(m_cameras);

    m_kindsButton = new QPushButton(group);
    m_kindsButton->setObjectName(QStringLiteral("journalKinds"));
    m_kinds = new QMenu(m_kindsButton);
    for (int kind = journal::kFirstKind; kind <= journal::kLastKind; ++kind) {
        QAction* action = m_kinds->addAction(journal::KindText(static_cast<journal::EventKind>(kind)));
        action->setCheckable(true);
        // The kind travels with its action, and ReadFilter() takes it back from there, so the
        // menu's order and texts do not matter to the filter.
        action->setData(kind);
        connect(action, &QAction::toggled, this, [this] {
            UpdateKindsButton();
            m_debounce->start();
        });
    }
    // Ticking a kind leaves the menu open, so that several can be chosen.
    m_kinds->installEventFilter(this);
    m_kindsButton->setMenu(m_kinds);
    // No action has been toggled yet, so the button gets its first text here.
    UpdateKindsButton();

    m_searchIn = new QComboBox(group);
    m_searchIn->setObjectName(QStringLiteral("journalSearchIn"));
    m_searchIn->insertItem(SearchPlate, tr("Номер"));
    m_searchIn->insertItem(SearchText, tr("Текст"));
    m_search = new QLineEdit(group);
    m_search->setObjectName(QStringLiteral("journalSearch"));
    m_search->setPlaceholderText(tr("Поиск"));
    m_search->setClearButtonEnabled(true);
    const QString samplePlate = QStringLiteral("А123ВС777"); // untranslated: only measured
    m_search->setMinimumWidth(m_search->fontMetrics().horizontalAdvance(samplePlate) + 40);

    layout->addWidget(camerasLabel);
    layout->addWidget(m_cameras, 1);
    layout->addWidget(m_kindsButton);
    layout->addWidget(m_searchIn);
    layout->addWidget(m_search, 2);
    // Focus on the bar is focus in its search field.
    setFocusProxy(m_search);

    for (QLineEdit* edit : {m_cameras, m_search}) {
        connect(edit, &QLineEdit::textChanged, m_debounce, qOverload<>(&QTimer::start));
        // Enter does not wait for the pause; ApplyNow() also stops the timer that the typing
        // started.
        connect(edit, &QLineEdit::returnPressed, this, &JournalFilterBar::ApplyNow);
    }
    // Connected after the items are in: the first insertion changes the current index and would
    // otherwise start the timer.
    connect(m_searchIn, qOverload<int>(&QComboBox::currentIndexChanged), m_debounce, qOverload<>(&QTimer::start));
    return group;
}

// Returns false and leaves *filter as it was when the camera list cannot be read. Otherwise
// *filter is reset first, so a bound whose box is not ticked keeps its default.
bool JournalFilterBar::ReadFilter(journal::Filter* filter) const
{
    QString badEntry;
    std::vector<int> cameras;
    if (!ParseCameraList(m_cameras->text(), &cameras, &badEntry))
        return false;
    *filter = journal::Filter();
    filter->cameras = std::move(cameras);
    if (m_fromOn->isChecked())
        filter->fromMs = m_from->dateTime().toMSecsSinceEpoch();
    // The edit shows whole seconds: "по" takes in its whole last second.
    if (m_toOn->isChecked())
        filter->toMs = m_to->dateTime().toMSecsSinceEpoch() + 999;
    // With nothing ticked the list stays empty, which UpdateKindsButton() shows as all events.
    for (const QAction* action : m_kinds->actions()) {
        if (action->isChecked())
            filter->kinds.push_back(static_cast<journal::EventKind>(action->data().toInt()));
    }
    // The trimmed text goes to one of the two fields, by the choice in m_searchIn; the other keeps
    // its default.
    const QString search = m_search->text().trimmed();
    (m_searchIn->currentIndex() == SearchText ? filter->text : filter->plate) = search;
    return true;
}

void JournalFilterBar::ApplyNow()
{
    // Stops a pause still running, which would send the same filter a second time.
    m_debounce->stop();
    QString badEntry;
    std::vector<int> cameras;
    // Parsed here only for the entry to mark, so the result is ignored; ReadFilter() parses the
    // text again and decides whether the filter is sent.
    ParseCameraList(m_cameras->text(), &cameras, &badEntry);
    ShowCameraListState(badEntry);
    journal::Filter filter;
    if (ReadFilter(&filter))
        emit FilterChanged(filter);
}

void JournalFilterBar::ShowCameraListState(const QString& badEntry)
{
    // Style and tip are set in both cases, so a corrected list loses its mark at the next
    // ApplyNow().
    if (badEntry.isEmpty()) {
        m_cameras->setStyleSheet(QString());
        m_cameras->setToolTip(tr("Номера камер, например 1-8, 12"));
        return;
    }
    m_cameras->setStyleSheet(QStringLiteral("QLineEdit { background: #ffd8d8; }"));
    m_cameras->setToolTip(tr("Не номер камеры: «%1» (нужно, например, 1-8, 12)").arg(badEntry));
}

void JournalFilterBar::UpdateKindsButton()
{
    QStringList chosen;
    for (const QAction* action : m_kinds->actions()) {
        if (action->isChecked())
            chosen << action->text();
    }
    // Nothing ticked and everything ticked read alike; one kind shows its own name, and two or
    // more show their number, with the names in the tool tip.
    if (chosen.isEmpty() || chosen.size() == m_kinds->actions().size())
        m_kindsButton->setText(tr("Все события"));
    else if (chosen.size() == 1)
        m_kindsButton->setText(chosen.first());
    else
        m_kindsButton->setText(tr("Событий: %1").arg(chosen.size()));
    m_kindsButton->setToolTip(chosen.join(QStringLiteral(", ")));
}

// A menu closes when the button is released over an action. Here the action is triggered directly
// and the event is kept from the menu, so it stays open. A release elsewhere goes on as usual.
bool JournalFilterBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_kinds && event->type() == QEvent::MouseButtonRelease) {
        QAction* action = m_kinds->actionAt(static_cast<QMouseEvent*>(event)->pos());
        if (action && action->isCheckable()) {
            action->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JournalFilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitToWidth(width());
}

void JournalFilterBar::FitToWidth(int width)
{
    // The time range counts with its full width, the conditions with their least. With 400, a
    // spacing of 6 and 500, the groups stand side by side from 906 pixels and are stacked at 905.
    const int sideBySide =
        m_timeRange->sizeHint().width() + m_layout->spacing() + m_conditions->minimumSizeHint().width();
    const QBoxLayout::Direction direction = width >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}

} // namespace journalview
