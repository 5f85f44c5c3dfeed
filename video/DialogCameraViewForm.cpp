/*
 * Builds the camera window's widget tree and supplies two widgets with sizing of their own.
 * setupUi stacks the picture, the alarm button, the toggle bar and two control groups in one
 * column; retranslateUi then fills in the texts, and the named children are tied to the dialog's
 * slots last. The dialog owns what is created, so the form's pointers hold only while it lives.
 * DateLabel keeps its width whatever it shows, and ElidingButton shortens its text only while
 * painting.
 */
#include "DialogCameraViewForm.h"

#include <QCoreApplication>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// As wide as any date the window prints (dd.mm.yyyy hh:mm:ss): the digits
// of a font are commonly of one width, and the widest one stands in for
// all of them where they are not.
QString WidestDate(const QFontMetrics& metrics)
{
    // Only a strictly wider digit takes over, so a font with equal digits keeps '0'. Were '8' the
    // widest, the result would be 88.88.8888 88:88:88.
    QChar widest('0');
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    QString text = QString::fromLatin1("00.00.0000 00:00:00");
    text.replace(QChar('0'), widest);
    return text;
}

} // namespace

DateLabel::DateLabel(QWidget* parent) : QLabel(parent) {}

// The widest date plus what surrounds it on both sides. indent() is -1 while unset, and without
// the clamp to 0 it would take two pixels off. With a text of 120, no margins and no indent set,
// the result is 120 + 0 + 0 + 2 = 122.
int DateLabel::DateWidth() const
{
    const QMargins margins = contentsMargins();
    return fontMetrics().horizontalAdvance(WidestDate(fontMetrics())) + margins.left() + margins.right() +
           2 * (margin() + std::max(indent(), 0)) + 2;
}

QSize DateLabel::sizeHint() const
{
    const QSize size = QLabel::sizeHint();
    return QSize(std::max(size.width(), DateWidth()), size.height());
}

// A layout may squeeze a widget down to its minimum hint, so the floor of sizeHint is needed here
// too: for "..." QLabel alone would ask for far less than a date needs.
QSize DateLabel::minimumSizeHint() const
{
    const QSize size = QLabel::minimumSizeHint();
    return QSize(std::max(size.width(), DateWidth()), size.height());
}

ElidingButton::ElidingButton(QWidget* parent) : QPushButton(parent) {}

// Draws the whole button through the style instead of calling QPushButton's painting. The
// shortened text goes into the style option alone, so the size hints still follow the full text.
void ElidingButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Margin and frame come off both sides: at a width of 200, with a margin of 6 and a frame of
    // 2, 200 - 2 * 8 = 184 is left. A width of 10 would give -6, hence the floor of 0 below.
    const int room = width() - 2 * (style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) +
                                    style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this));
    option.text = fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room, 0));
    painter.drawControl(QStyle::CE_PushButton, option);
}

// Call it once per dialog, before any of the pointers is read: they have no value until assigned
// here. The order of the addWidget calls is the order on screen.
void Ui_DialogCameraView::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QString::fromUtf8("DialogCameraView"));
    dialog->resize(440, 380);
    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));

    widgetVideo = new WidgetCamWindow(dialog);
    widgetVideo->setObjectName(QString::fromUtf8("widgetVideo"));
    widgetVideo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_2->addWidget(widgetVideo);

    // Shown while the camera's alarm waits to be acknowledged: across the
    // window under the picture, without widening a narrow window (its text
    // is cut short instead).
    pushButtonAcknowledgeAlarm = new ElidingButton(dialog);
    pushButtonAcknowledgeAlarm->setObjectName(QString::fromUtf8("pushButtonAcknowledgeAlarm"));
    // Ignored keeps the text's width out of the layout's minimum while the button still fills the
    // row. With a push button's usual policy the window could not become narrower than the text.
    pushButtonAcknowledgeAlarm->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    verticalLayout_2->addWidget(pushButtonAcknowledgeAlarm);

    pushButtonToggleControls = new QPushButton(dialog);
    pushButtonToggleControls->setObjectName(QString::fromUtf8("pushButtonToggleControls"));
    pushButtonToggleControls->setMaximumHeight(16);
    pushButtonToggleControls->setCheckable(true);
    verticalLayout_2->addWidget(pushButtonToggleControls);

    groupBoxControlsTop = new QGroupBox(dialog);
    groupBoxControlsTop->setObjectName(QString::fromUtf8("groupBoxControlsTop"));
    horizontalLayout_3 = new QHBoxLayout(groupBoxControlsTop);
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
    QFont small;
    small.setPointSize(10);
    // The two mirror buttons are checkable and stay down once pressed; the other three spring back
    // after a click.
    pushButton_MirrorH = SmallButton(groupBoxControlsTop, "pushButton_MirrorH", small, true);
    pushButton_MirrorV = SmallButton(groupBoxControlsTop, "pushButton_MirrorV", small, true);
    pushButton_Rotate = SmallButton(groupBoxControlsTop, "pushButton_Rotate", small, false);
    pushButtonSnapshot = SmallButton(groupBoxControlsTop, "pushButtonSnapshot", small, false);
    pushButtonExportClip = SmallButton(groupBoxControlsTop, "pushButtonExportClip", small, false);
    horizontalLayout_3->addWidget(pushButton_MirrorH);
    horizontalLayout_3->addWidget(pushButton_MirrorV);
    horizontalLayout_3->addWidget(pushButton_Rotate);
    horizontalLayout_3->addWidget(pushButtonSnapshot);
    horizontalLayout_3->addWidget(pushButtonExportClip);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonTelemetry = new QPushButton(groupBoxControlsTop);
    buttonTelemetry->setObjectName(QString::fromUtf8("buttonTelemetry"));
    buttonTelemetry->setCheckable(true);
    horizontalLayout_3->addWidget(buttonTelemetry);
    verticalLayout_2->addWidget(groupBoxControlsTop);

    groupBoxControlsBottom = new QGroupBox(dialog);
    groupBoxControlsBottom->setObjectName(QString::fromUtf8("groupBoxControlsBottom"));
    verticalLayout = new QVBoxLayout(groupBoxControlsBottom);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    // The inner rows are made without a parent, as the group box already has verticalLayout for
    // its layout; addLayout takes ownership of them.
    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setSpacing(6);
    horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
    verticalLayout->addLayout(horizontalLayout_4);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(4);
    horizontalLayout->setContentsMargins(4, 0, 4, 0);
    horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
    labelArchiveFrom = MakeDateLabel(groupBoxControlsBottom, "labelArchiveFrom");
    labelCurrent = MakeDateLabel(groupBoxControlsBottom, "labelCurrent");
    labelArchiveTo = MakeDateLabel(groupBoxControlsBottom, "labelArchiveTo");
    horizontalLayout->addWidget(labelArchiveFrom);
    // This spacer and its twin share the free width equally, which holds labelCurrent midway
    // between the two outer labels.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout->addWidget(labelCurrent);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout->addWidget(labelArchiveTo);
    verticalLayout->addLayout(horizontalLayout);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->setContentsMargins(5, 0, 5, 0);
    horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
    sliderArchivePos = new QSlider(groupBoxControlsBottom);
    sliderArchivePos->setObjectName(QString::fromUtf8("sliderArchivePos"));
    sliderArchivePos->setOrientation(Qt::Horizontal);
    sliderArchivePos->setRange(0, 9999);
    sliderArchivePos->setPageStep(100);
    sliderArchivePos->setInvertedAppearance(false);
    horizontalLayout_2->addWidget(sliderArchivePos);
    buttonArchiveSwitch = new QPushButton(groupBoxControlsBottom);
    buttonArchiveSwitch->setObjectName(QString::fromUtf8("buttonArchiveSwitch"));
    buttonArchiveSwitch->setCheckable(true);
    buttonArchiveSwitch->setMinimumHeight(40);
    horizontalLayout_2->addWidget(buttonArchiveSwitch);
    buttonArchiveBackward = new QPushButton(groupBoxControlsBottom);
    buttonArchiveBackward->setObjectName(QString::fromUtf8("buttonArchiveBackward"));
    buttonArchiveBackward->setCheckable(true);
    buttonArchiveBackward->setFixedSize(40, 40);
    horizontalLayout_2->addWidget(buttonArchiveBackward);
    buttonArchivePause = new QPushButton(groupBoxControlsBottom);
    buttonArchivePause->setObjectName(QString::fromUtf8("buttonArchivePause"));
    buttonArchivePause->setCheckable(true);
    // The height is pinned at 40, but the width may fall below 40 in a tight row;
    // buttonArchiveBackward has both fixed.
    buttonArchivePause->setMinimumHeight(40);
    buttonArchivePause->setMaximumSize(40, 40);
    horizontalLayout_2->addWidget(buttonArchivePause);
    buttonArchiveForward = new QPushButton(groupBoxControlsBottom);
    buttonArchiveForward->setObjectName(QString::fromUtf8("buttonArchiveForward"));
    buttonArchiveForward->setCheckable(true);
    buttonArchiveForward->setMinimumHeight(40);
    buttonArchiveForward->setMaximumSize(40, 40);
    horizontalLayout_2->addWidget(buttonArchiveForward);
    verticalLayout->addLayout(horizontalLayout_2);
    verticalLayout_2->addWidget(groupBoxControlsBottom);

    // Each call puts its second widget right after its first, so the chain is built from front to
    // back. Without it the focus would follow creation order and reach the slider before
    // buttonArchiveSwitch.
    QWidget::setTabOrder(pushButtonToggleControls, buttonArchiveSwitch);
    QWidget::setTabOrder(buttonArchiveSwitch, sliderArchivePos);
    QWidget::setTabOrder(sliderArchivePos, buttonArchiveBackward);
    QWidget::setTabOrder(buttonArchiveBackward, buttonArchivePause);
    QWidget::setTabOrder(buttonArchivePause, buttonArchiveForward);

    retranslateUi(dialog);
    // Finds slots by the pattern on_name_signal, so the object names must be set by now. Renaming
    // a child drops such a connection at run time, with no compile error.
    QMetaObject::connectSlotsByName(dialog);
}

// Needs all the widgets to exist. It can run again after a language change: it replaces texts and
// tips but leaves button states, the slider and the dates alone.
void Ui_DialogCameraView::retranslateUi(QDialog*)
{
    groupBoxControlsTop->setTitle(QString());
    groupBoxControlsBottom->setTitle(QString());
    buttonTelemetry->setText(QCoreApplication::translate("DialogCameraView", "Телеметрия"));
    pushButtonAcknowledgeAlarm->setText(QCoreApplication::translate("DialogCameraView", "Подтвердить тревогу"));
    // A narrow window cuts the text: the tip keeps it whole.
    pushButtonAcknowledgeAlarm->setToolTip(pushButtonAcknowledgeAlarm->text());
    pushButtonSnapshot->setToolTip(QCoreApplication::translate("DialogCameraView", "Снимок"));
    pushButtonExportClip->setToolTip(QCoreApplication::translate("DialogCameraView", "Экспорт фрагмента…"));
    // The button gets no text here, so assistive tools are given the tip's words; the tip has to
    // be set first.
    pushButtonExportClip->setAccessibleName(pushButtonExportClip->toolTip());
    buttonArchiveSwitch->setText(QCoreApplication::translate("DialogCameraView", "Архив"));
    buttonArchiveBackward->setText(QString::fromUtf8("<"));
    buttonArchivePause->setText(QString::fromUtf8("||"));
    buttonArchiveForward->setText(QString::fromUtf8(">"));
}

QPushButton* Ui_DialogCameraView::SmallButton(QWidget* parent, const char* name, const QFont& font, bool checkable)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setMaximumSize(26, 26);
    button->setFont(font);
    button->setCheckable(checkable);
    return button;
}

// Returned as a plain QLabel, yet DateLabel's size hints are virtual and still apply. The room is
// reserved while "..." is shown, so the first date does not push its neighbours.
QLabel* Ui_DialogCameraView::MakeDateLabel(QWidget* parent, const char* name)
{
    auto* label = new DateLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setAlignment(Qt::AlignCenter);
    label->setText(QString::fromUtf8("..."));
    return label;
}
