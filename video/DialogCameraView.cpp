#include "DialogCameraView.h"

#include "utils/OleTime.h"
#include "video/DesktopWindows.h"
#include "video/DialogCameraTele.h"
#include "video/DialogCameraViewForm.h"
#include "video/IDialogCameraViewManager.h"
#include "video/WindowGeometry.h"

#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

namespace {

const QChar kShowControls(0x25BC);
const QChar kHideControls(0x25B2);
const QChar kRotate(0x21B7);
const QChar kMirrorH(0x21C6);
const QChar kMirrorV(0x21C5);

} // namespace

DialogCameraView::DialogCameraView(const CameraWindowSettings& settings, int camera, int defaultWidth,
                                   int defaultHeight, bool archiveControls, IDialogCameraViewManager* manager,
                                   QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_DialogCameraView>()), m_settings(settings), m_manager(manager),
      m_camera(camera), m_defaultWidth(defaultWidth), m_defaultHeight(defaultHeight), m_archiveControls(archiveControls)
{
    qRegisterMetaType<CameraWindowSettings>("CameraWindowSettings");
    // A window of its own, not a dialog: X11 window managers keep a dialog
    // with its owner (the main window), so minimising it would minimise the
    // main window and every camera window with it, or nothing at all. The
    // owner still holds it (it closes with the program).
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask & ~Qt::WindowContextHelpButtonHint) | Qt::Window |
                   Qt::WindowMinimizeButtonHint);
    m_ui->setupUi(this);

    connect(m_ui->buttonArchiveSwitch, &QPushButton::clicked, this, &DialogCameraView::SlotArchiveToggle);
    connect(m_ui->buttonArchiveBackward, &QPushButton::clicked, this, &DialogCameraView::SlotArchivePlayBackwards);
    connect(m_ui->buttonArchivePause, &QPushButton::clicked, this, &DialogCameraView::SlotArchivePlayPause);
    connect(m_ui->buttonArchiveForward, &QPushButton::clicked, this, &DialogCameraView::SlotArchivePlayForward);
    connect(m_ui->pushButtonToggleControls, &QPushButton::toggled, this, &DialogCameraView::SlotShowControlsToggled);
    connect(m_ui->pushButton_Rotate, &QPushButton::clicked, this, &DialogCameraView::SlotRotateClicked);
    connect(m_ui->pushButton_MirrorH, &QPushButton::toggled, this, &DialogCameraView::SlotMirrorHToggled);
    connect(m_ui->pushButton_MirrorV, &QPushButton::toggled, this, &DialogCameraView::SlotMirrorVToggled);
    connect(m_ui->buttonTelemetry, &QPushButton::clicked, this, &DialogCameraView::SlotTelemetryClicked);
    connect(m_ui->sliderArchivePos, &QSlider::sliderMoved, this, &DialogCameraView::SlotArchiveSliderMove);
    connect(m_ui->sliderArchivePos, &QSlider::valueChanged, this, &DialogCameraView::SlotArchiveSliderValueChanged);
    connect(m_ui->sliderArchivePos, &QSlider::sliderPressed, this, &DialogCameraView::SlotArchiveSliderPressed);
    connect(m_ui->sliderArchivePos, &QSlider::sliderReleased, this, &DialogCameraView::SlotArchiveSliderReleased);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &DialogCameraView::SlotOnTimerUpdateDates);
    m_timer->start(450);

    connect(this, &DialogCameraView::SignalMouseClick, this, &DialogCameraView::SlotOnMouseClick);
    connect(this, &DialogCameraView::SignalEnableTelemetry, this, &DialogCameraView::SlotOnEnableTelemetry);
    connect(this, &DialogCameraView::SignalNewArchiveState, this, &DialogCameraView::SlotOnNewArchiveState);
    connect(this, &DialogCameraView::SignalNewArchiveDates, this, &DialogCameraView::SlotOnNewArchiveDates);
    connect(this, &DialogCameraView::SignalNewArchiveCurrent, this, &DialogCameraView::SlotOnNewArchiveCurrent);
    connect(this, &DialogCameraView::SignalNewLiveCurrent, this, &DialogCameraView::SlotOnNewLiveCurrent);
    connect(this, &DialogCameraView::SignalNewInfo, this, &DialogCameraView::SlotOnNewInfo);
    connect(this, &DialogCameraView::SignalNewBottomText, this, &DialogCameraView::SlotOnNewBottomText);
    connect(this, &DialogCameraView::SignalNewNoPictureText, this, &DialogCameraView::SlotOnNewNoPictureText);

    m_ui->pushButtonToggleControls->setText(kShowControls);
    m_ui->pushButton_Rotate->setText(kRotate);
    m_ui->pushButton_MirrorH->setText(kMirrorH);
    m_ui->pushButton_MirrorV->setText(kMirrorV);
    m_ui->groupBoxControlsTop->hide();
    m_ui->groupBoxControlsBottom->hide();
    m_ui->pushButton_MirrorH->setChecked(m_settings.MirrorH != 0);
    m_ui->pushButton_MirrorV->setChecked(m_settings.MirrorV != 0);
    move(m_settings.X, m_settings.Y);
    resize(m_settings.Width, m_settings.Height);
    layout()->activate(); // the form's minimum size counts
    KeepOnScreen();

    m_state = ArchiveLive;
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui->buttonArchiveBackward), static_cast<QWidget*>(m_ui->buttonArchiveForward),
          static_cast<QWidget*>(m_ui->buttonArchivePause), static_cast<QWidget*>(m_ui->sliderArchivePos)})
        w->setEnabled(false);
    SlotOnNewInfo(QString());
    ApplyTransform();
}

DialogCameraView::~DialogCameraView()
{
    disconnect(this, nullptr, this, nullptr);
    m_tele.reset();
}

WidgetCamWindow* DialogCameraView::Video() const
{
    return m_ui->widgetVideo;
}

void DialogCameraView::SetFrame(QImage& image, int camera, int state, double time, bool copy)
{
    qDebug().nospace() << "Camera " << camera << ", " << image.width() << " " << image.height() << ", " << time;
    m_ui->widgetVideo->SetFrame(image, camera, state, time, copy);
}

CameraWindowSettings DialogCameraView::CurrentSettings()
{
    m_settings.X = pos().x();
    m_settings.Y = pos().y();
    m_settings.Width = width();
    m_settings.Height = height();
    return m_settings;
}

void DialogCameraView::ApplyTransform()
{
    m_ui->widgetVideo->SetTransform(m_settings.Rotate, m_settings.MirrorH != 0, m_settings.MirrorV != 0);
}

void DialogCameraView::ApplyState(int state)
{
    if (state < ArchiveForward || state > ArchiveLive)
        return;
    m_ui->buttonArchiveBackward->setChecked(state == ArchiveBackward);
    m_ui->buttonArchiveForward->setChecked(state == ArchiveForward);
    m_ui->buttonArchivePause->setChecked(state == ArchivePaused);
    m_ui->buttonArchiveSwitch->setChecked(state != ArchiveLive);
    const bool archive = state != ArchiveLive;
    m_ui->buttonArchiveBackward->setEnabled(archive);
    m_ui->buttonArchiveForward->setEnabled(archive);
    m_ui->buttonArchivePause->setEnabled(archive);
    m_ui->sliderArchivePos->setEnabled(archive);
    m_state = state;
    m_ui->widgetVideo->SetLive(!archive);
    m_ui->widgetVideo->ShowState(state, archive ? m_archiveCurrent : m_liveCurrent);
}

void DialogCameraView::SlotOnNewArchiveState(int state)
{
    if (m_state == ArchiveLive)
        return;
    ApplyState(state);
}

void DialogCameraView::SlotOnNewArchiveDates(double from, double to)
{
    if (to < from)
        return;
    m_from = from;
    m_to = to;
}

void DialogCameraView::SlotOnNewArchiveCurrent(double current)
{
    m_archiveCurrent = current;
}

void DialogCameraView::SlotOnNewLiveCurrent(double current)
{
    m_liveCurrent = current;
}

void DialogCameraView::SlotOnEnableTelemetry(bool on)
{
    m_ui->buttonTelemetry->setEnabled(on);
}

void DialogCameraView::SlotOnNewInfo(QString info)
{
    if (sender())
        m_hasInfo = true;
    QString title = QString::fromUtf8("Камера %1").arg(m_camera, 0, 10, QChar(' '));
    if (!info.isEmpty())
        title += ", " + info;
    setWindowTitle(title);
}

void DialogCameraView::SlotOnNewBottomText(QString text, uint durationMs)
{
    m_ui->widgetVideo->SetBottomText(text, utils::OleNow() + durationMs / 86400000.0);
}

void DialogCameraView::SlotOnNewNoPictureText(QString text, bool fault)
{
    m_ui->widgetVideo->SetNoPictureText(text, fault);
}

void DialogCameraView::SlotArchiveToggle(bool on)
{
    if (!m_manager)
        return;
    if (const int state = m_manager->ArchiveToggle(m_camera, on))
        ApplyState(state);
    else
        ApplyState(m_state); // the button shows the state the window keeps
}

void DialogCameraView::SlotArchivePlayBackwards(bool)
{
    if (!m_manager)
        return;
    if (const int state = m_manager->ArchivePlayBackward(m_camera))
        ApplyState(state);
}

void DialogCameraView::SlotArchivePlayPause(bool)
{
    if (!m_manager)
        return;
    if (const int state = m_manager->ArchivePause(m_camera))
        ApplyState(state);
}

void DialogCameraView::SlotArchivePlayForward(bool)
{
    if (!m_manager)
        return;
    if (const int state = m_manager->ArchivePlayForward(m_camera))
        ApplyState(state);
}

void DialogCameraView::SlotArchiveSliderMove(int pos)
{
    qDebug().nospace() << "Camera " << m_camera << "   ArchiveSliderMove to " << pos;
}

void DialogCameraView::SlotArchiveSliderPressed()
{
    qDebug().nospace() << "Camera " << m_camera << "   ArchiveSliderPressed";
    m_sliderHeld = true;
}

void DialogCameraView::SlotArchiveSliderReleased()
{
    qDebug().nospace() << "Camera " << m_camera << "   ArchiveSliderReleased";
    m_sliderHeld = false;
}

void DialogCameraView::SlotArchiveSliderValueChanged(int pos)
{
    qDebug().nospace() << "Camera " << m_camera << "   ArchiveSliderValueChanged to " << pos;
    QSlider* slider = m_ui->sliderArchivePos;
    if (!slider->isEnabled() || !m_manager)
        return;
    const double time =
        m_from + (m_to - m_from) / (slider->maximum() - slider->minimum() + 1) * static_cast<double>(pos);
    bool forward = m_lastSliderValue == pos ? m_lastForward : m_lastSliderValue < pos;
    if (pos == slider->minimum())
        forward = true;
    else if (pos == slider->maximum())
        forward = false;
    m_lastSliderValue = pos;
    m_lastForward = forward;
    m_manager->ArchiveSeek(time, forward);
    m_archiveCurrent = time;
}

void DialogCameraView::SlotOnTimerUpdateDates()
{
    // A live picture that stops being followed by new ones is marked on this
    // timer too.
    m_ui->widgetVideo->CheckStale();
    const double current = m_state == ArchiveLive ? m_liveCurrent : m_archiveCurrent;
    if (current > 0)
        m_ui->labelCurrent->setText(QString::fromStdString(utils::FormatOleTime(current)));
    if (m_state != ArchiveLive && m_from > 0 && m_from < m_to) {
        m_ui->labelArchiveFrom->setText(QString::fromStdString(utils::FormatOleTime(m_from)));
        m_ui->labelArchiveTo->setText(QString::fromStdString(utils::FormatOleTime(m_to)));
    } else {
        m_ui->labelArchiveFrom->clear();
        m_ui->labelArchiveTo->clear();
    }
    QSlider* slider = m_ui->sliderArchivePos;
    if (!m_sliderHeld && m_archiveCurrent > 0 && m_from < m_to) {
        const int p =
            static_cast<int>((slider->maximum() - slider->minimum()) * (m_archiveCurrent - m_from) / (m_to - m_from));
        slider->setTracking(false);
        slider->setSliderPosition(p);
        slider->setTracking(true);
    }
}

void DialogCameraView::SlotRotateClicked()
{
    m_settings.Rotate = (m_settings.Rotate + 1) % 4;
    if (m_settings.Rotate < 0)
        m_settings.Rotate = 0;
    ApplyTransform();
}

void DialogCameraView::SlotMirrorHToggled(bool on)
{
    m_settings.MirrorH = on ? 1 : 0;
    ApplyTransform();
}

void DialogCameraView::SlotMirrorVToggled(bool on)
{
    m_settings.MirrorV = on ? 1 : 0;
    ApplyTransform();
}

void DialogCameraView::SlotTelemetryClicked(bool on)
{
    // The PTZ dialog shows in the bottom-right corner of the video area while
    // the button is down; releasing the button closes it.
    if (!on) {
        m_tele.reset();
        return;
    }
    m_tele = std::make_shared<DialogCameraTele>(m_manager, m_camera, this);
    m_tele->setWindowOpacity(0.8);
    m_tele->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ShowTeleWithWindow();
}

void DialogCameraView::ShowTeleWithWindow()
{
    if (!m_tele)
        return;
    if (isVisible() && !(windowState() & Qt::WindowMinimized)) {
        m_tele->move(TelePosition());
        m_tele->show();
    } else {
        m_tele->hide();
    }
}

int DialogCameraView::ControlsHeight(bool withBottom) const
{
    int height = m_ui->groupBoxControlsTop->sizeHint().height();
    if (withBottom)
        height += m_ui->groupBoxControlsBottom->sizeHint().height();
    return height;
}

void DialogCameraView::SlotShowControlsToggled(bool on)
{
    const int d = ControlsHeight(m_archiveControls);
    const bool topWasVisible = m_ui->groupBoxControlsTop->isVisible();
    m_ui->groupBoxControlsTop->setVisible(on);
    if (m_archiveControls)
        m_ui->groupBoxControlsBottom->setVisible(on);
    // The panels' own width counts at once (the window widens to it), not
    // after the next turn of the event loop.
    layout()->activate();
    const bool big = isMaximized() || isFullScreen();
    if (on) {
        if (!big) {
            resize(width(), height() + d);
            KeepOnScreen();
        }
        m_ui->pushButtonToggleControls->setText(kHideControls);
    } else {
        if (topWasVisible && !big)
            resize(width(), height() - d);
        m_ui->pushButtonToggleControls->setText(kShowControls);
    }
}

QPoint DialogCameraView::TelePosition() const
{
    const QWidget* video = m_ui->widgetVideo;
    const QSize tele = m_tele ? m_tele->frameGeometry().size() : QSize();
    const QPoint corner = mapToGlobal(
        QPoint(video->pos().x() + video->width() - tele.width(), video->pos().y() + video->height() - tele.height()));
    // Over a window narrower or lower than itself it would stick out past
    // the window's edge, and so maybe the screen's.
    const QRect wanted(corner, tele);
    return window_geometry::FitOnScreen(wanted, desktop::AvailableArea(wanted)).topLeft();
}

void DialogCameraView::KeepOnScreen()
{
    if (isMaximized() || isFullScreen() || (windowState() & Qt::WindowMinimized))
        return;
    const QMargins frame = desktop::FrameMargins(this);
    const QRect window(pos(), size());
    const QRect area = desktop::AvailableArea(window.marginsAdded(frame));
    const QRect fitted = window_geometry::FitWindowOnScreen(window, frame, area, minimumSize());
    if (fitted.topLeft() != window.topLeft())
        move(fitted.topLeft());
    if (fitted.size() != window.size())
        resize(fitted.size());
}

void DialogCameraView::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (m_fitWhenFramed && !desktop::OwnFrameMargins(this).isNull()) {
        m_fitWhenFramed = false;
        KeepOnScreen();
    }
    if (m_tele && m_tele->isVisible())
        m_tele->move(TelePosition());
}

void DialogCameraView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_tele && m_tele->isVisible())
        m_tele->move(TelePosition());
}

void DialogCameraView::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ShowTeleWithWindow();
}

void DialogCameraView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ShowTeleWithWindow();
}

void DialogCameraView::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    ShowTeleWithWindow();
}

void DialogCameraView::SlotOnMouseClick(QPoint) {}

void DialogCameraView::mousePressEvent(QMouseEvent* event)
{
    m_lastGlobal = event->globalPos();
    m_pressLocal = event->pos();
    m_pressed = true;
    QDialog::mousePressEvent(event);
}

void DialogCameraView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed && event->pos() == m_pressLocal)
        emit SignalMouseClick(event->pos());
    m_pressed = false;
    QDialog::mouseReleaseEvent(event);
}

void DialogCameraView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && !isMaximized() && !isFullScreen()) {
        move(pos() + (event->globalPos() - m_lastGlobal));
        event->accept();
    }
    m_lastGlobal = event->globalPos();
    QDialog::mouseMoveEvent(event);
}

void DialogCameraView::mouseDoubleClickEvent(QMouseEvent* event)
{
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    QDialog::mouseDoubleClickEvent(event);
}

void DialogCameraView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogCameraView::Close()
{
    SlotShowControlsToggled(false);
    m_settings.X = pos().x();
    m_settings.Y = pos().y();
    m_settings.Width = width();
    m_settings.Height = height();
    emit SignalClosing(m_settings);
}

void DialogCameraView::closeEvent(QCloseEvent* event)
{
    // Not the base handling: it would call reject() and close twice.
    Close();
    event->accept();
}

void DialogCameraView::reject()
{
    Close();
}
