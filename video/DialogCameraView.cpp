/*
 * Shows one camera's picture in a top-level window and turns the operator's clicks, keys, wheel
 * and drags into changes of the window or requests to its manager. Pictures go straight to the
 * video widget, while the other notices from the manager are first brought to the GUI thread and
 * then reach the archive panel, the title or the video widget. Rotation and mirrors live in
 * m_settings and are pushed to the widget on a change; position, size and zoom are read back when
 * the settings are asked for. The separate PTZ dialog is made to follow the window's moves,
 * resizes and visibility. Closing by any route folds the panels and then emits the settings.
 */
#include "DialogCameraView.h"

#include "utils/OleTime.h"
#include "video/ArchiveNavigationBar.h"
#include "video/CameraArchivePanel.h"
#include "video/CameraWindowKeys.h"
#include "video/DesktopWindows.h"
#include "video/DialogCameraTele.h"
#include "video/DialogCameraViewForm.h"
#include "video/IDialogCameraViewManager.h"
#include "video/PictureZoom.h"
#include "video/PictureZoomControl.h"
#include "video/WindowGeometry.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>

namespace {

const QChar kShowControls(0x25BC);
const QChar kHideControls(0x25B2);
const QChar kRotate(0x21B7);
const QChar kMirrorH(0x21C6);
const QChar kMirrorV(0x21C5);
const QChar kSnapshot(0x25C9);
const QChar kExportClip(0x2702);

// How long the bottom line tells where a snapshot went.
constexpr uint kSnapshotTextMs = 8000;

// How often the window looks at its picture's age and its time labels.
constexpr int kTimerMs = 450;

} // namespace

DialogCameraView::DialogCameraView(const CameraWindowSettings& settings, int camera, int defaultWidth,
                                   int defaultHeight, bool archiveControls, IDialogCameraViewManager* manager,
                                   QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_DialogCameraView>()), m_settings(settings), m_manager(manager),
      m_camera(camera), m_defaultWidth(defaultWidth), m_defaultHeight(defaultHeight), m_archiveControls(archiveControls)
{
    // A queued connection can carry CameraWindowSettings, the argument of SignalClosing, only once
    // the type is registered under the name the signal uses.
    qRegisterMetaType<CameraWindowSettings>("CameraWindowSettings");
    // A window of its own, not a dialog: X11 window managers keep a dialog
    // with its owner (the main window), so minimising it would minimise the
    // main window and every camera window with it, or nothing at all. The
    // owner still holds it (it closes with the program), and it stays above
    // the owner (desktop::KeepOwnedWindowsAbove).
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask & ~Qt::WindowContextHelpButtonHint) | Qt::Window |
                   Qt::WindowMinimizeButtonHint);
    m_ui->setupUi(this);
    m_archive = new CameraArchivePanel(*m_ui, camera, manager, this);
    new ArchiveNavigationBar(*m_archive, m_ui->horizontalLayout_4, m_ui->groupBoxControlsBottom);

    connect(m_ui->pushButtonToggleControls, &QPushButton::toggled, this, &DialogCameraView::SlotShowControlsToggled);
    connect(m_ui->pushButton_Rotate, &QPushButton::clicked, this, &DialogCameraView::SlotRotateClicked);
    connect(m_ui->pushButton_MirrorH, &QPushButton::toggled, this, &DialogCameraView::SlotMirrorHToggled);
    connect(m_ui->pushButton_MirrorV, &QPushButton::toggled, this, &DialogCameraView::SlotMirrorVToggled);
    connect(m_ui->buttonTelemetry, &QPushButton::clicked, this, &DialogCameraView::SlotTelemetryClicked);
    connect(m_ui->pushButtonAcknowledgeAlarm, &QPushButton::clicked, this,
            &DialogCameraView::SlotAcknowledgeAlarmClicked);
    connect(m_ui->pushButtonSnapshot, &QPushButton::clicked, this, &DialogCameraView::SlotSnapshotClicked);
    connect(m_ui->pushButtonExportClip, &QPushButton::clicked, this, &DialogCameraView::SlotExportClipClicked);
    auto* snapshotKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(snapshotKey, &QShortcut::activated, this, &DialogCameraView::SlotSnapshotClicked);
    // In the archive only, as the button.
    auto* exportKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    connect(exportKey, &QShortcut::activated, this, &DialogCameraView::SlotExportClipClicked);
    auto* zoomControl = new PictureZoomControl(m_ui->widgetVideo);
    connect(zoomControl, &PictureZoomControl::ZoomChanged, this, &DialogCameraView::SignalZoomChanged);
    connect(m_ui->widgetVideo, &WidgetCamWindow::SignalShownSizeChanged, this,
            &DialogCameraView::SignalShownSizeChanged);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &DialogCameraView::SlotOnTimer);
    m_timer->start(kTimerMs);

    m_ui->pushButtonToggleControls->setText(kShowControls);
    m_ui->pushButton_Rotate->setText(kRotate);
    m_ui->pushButton_MirrorH->setText(kMirrorH);
    m_ui->pushButton_MirrorV->setText(kMirrorV);
    m_ui->pushButtonSnapshot->setText(kSnapshot);
    m_ui->pushButtonExportClip->setText(kExportClip);
    m_ui->pushButtonExportClip->hide(); // until the window is in the archive
    m_ui->groupBoxControlsTop->hide();
    m_ui->groupBoxControlsBottom->hide();
    m_ui->pushButtonAcknowledgeAlarm->hide();
    // The slots are connected by now, so checking a button runs its mirror slot, which stores 1
    // for whatever non-zero value was kept. A button left unchecked emits nothing; the
    // ApplyTransform below covers that case and the rotation.
    m_ui->pushButton_MirrorH->setChecked(m_settings.MirrorH != 0);
    m_ui->pushButton_MirrorV->setChecked(m_settings.MirrorV != 0);
    move(m_settings.X, m_settings.Y);
    resize(m_settings.Width, m_settings.Height);
    layout()->activate(); // the form's minimum size counts
    KeepOnScreen();

    SetTitle(QString());
    ApplyTransform();
    SetZoom({m_settings.Zoom, m_settings.ZoomX, m_settings.ZoomY});
    new CameraWindowKeys(this, *m_archive); // once every control exists
}

// The PTZ dialog is a Qt child of this window but belongs to m_tele. It has to be gone before the
// base destructor deletes the remaining children, or it would be deleted twice.
DialogCameraView::~DialogCameraView()
{
    disconnect(this, nullptr, this, nullptr);
    m_tele.reset();
}

WidgetCamWindow* DialogCameraView::Video() const
{
    return m_ui->widgetVideo;
}

// The window is the context object: a call from another thread is posted to its event queue, and
// calls still waiting there are dropped when the window is destroyed. A queued call runs after the
// caller has returned, so the lambdas capture their arguments by value.
template <typename Call> void DialogCameraView::InGuiThread(Call call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::AutoConnection);
}

// Unlike the notices below, a picture is not queued: the video widget receives it in the calling
// thread, and the caller's image is handed on by reference.
void DialogCameraView::SetFrame(QImage& image, int camera, int state, double time, bool copy)
{
    qDebug().nospace() << "Camera " << camera << ", " << image.width() << " " << image.height() << ", " << time;
    m_ui->widgetVideo->SetFrame(image, camera, state, time, copy);
}

void DialogCameraView::EnableTelemetry(bool on)
{
    InGuiThread([this, on] { m_ui->buttonTelemetry->setEnabled(on); });
}

void DialogCameraView::ShowArchiveState(int state)
{
    InGuiThread([this, state] { m_archive->ShowState(state); });
}

void DialogCameraView::ShowArchiveDates(double from, double to)
{
    InGuiThread([this, from, to] { m_archive->ShowDates(from, to); });
}

void DialogCameraView::ShowArchiveCurrent(double current)
{
    InGuiThread([this, current] { m_archive->ShowArchiveCurrent(current); });
}

void DialogCameraView::ShowLiveCurrent(double current)
{
    InGuiThread([this, current] { m_archive->ShowLiveCurrent(current); });
}

void DialogCameraView::ShowServerInfo(const QString& info)
{
    InGuiThread([this, info] {
        // Set even when the text is empty, so HasInfo() says that the server was told, not that it
        // has a name. The text is kept because snapshots record it as well.
        m_hasInfo = true;
        m_serverInfo = info;
        SetTitle(info);
    });
}

void DialogCameraView::ShowBottomText(const QString& text, uint durationMs, bool alert)
{
    InGuiThread([this, text, durationMs, alert] {
        // The widget is given the moment the text ends, as an OLE date, so milliseconds become a
        // part of a day: 8000 ms is about 0.0000926. The time counts from when this runs in the
        // GUI thread, not from the caller's request.
        m_ui->widgetVideo->SetBottomText(text, utils::OleNow() + durationMs / utils::kMsPerDay, alert);
    });
}

void DialogCameraView::ShowNoPictureText(const QString& text, bool fault)
{
    InGuiThread([this, text, fault] { m_ui->widgetVideo->SetNoPictureText(text, fault); });
}

int DialogCameraView::State() const
{
    return m_archive->State();
}

void DialogCameraView::SetArchive(bool on)
{
    m_archive->SetArchive(on);
}

void DialogCameraView::SetAlarmPending(bool pending)
{
    m_ui->pushButtonAcknowledgeAlarm->setVisible(pending);
}

void DialogCameraView::SlotAcknowledgeAlarmClicked()
{
    // Hidden before the signal goes out, so that a directly connected slot which calls
    // SetAlarmPending(true) has the last word.
    m_ui->pushButtonAcknowledgeAlarm->hide();
    emit SignalAcknowledgeAlarm(m_camera);
}

void DialogCameraView::SetSnapshotTarget(const snapshot::Target& target)
{
    m_snapshotTarget = target;
}

void DialogCameraView::SlotSnapshotClicked()
{
    TakeSnapshot();
}

void DialogCameraView::SlotExportClipClicked()
{
    // Hiding the button does not disable Ctrl+E, which still arrives here in a live window.
    if (State() == ArchiveLive)
        return;
    // The moment the window shows: the archive's cursor, else its picture.
    const double cursor = m_archive->ArchiveCurrent();
    emit SignalExportClip(m_camera, cursor > 0 ? cursor : m_ui->widgetVideo->LastPictureTime());
}

// Takes the widget's picture, swaps in a full-size one where the widget holds a reduced copy,
// turns and mirrors it as the window is set, saves it and reports the result on the bottom line.
// The zoom is not passed on to the saved picture.
snapshot::Saved DialogCameraView::TakeSnapshot()
{
    WidgetCamWindow::FullPicture picture = m_ui->widgetVideo->TakeFullPicture();
    if (picture.reduced) {
        // The window keeps its picture at the size it shows it: the link
        // decodes its latest one at full size.
        double time = 0;
        QImage full = m_manager ? m_manager->FullLivePicture(m_camera, &time) : QImage();
        // Without a manager or a full-size picture the reduced one is saved. The time is replaced
        // together with the image, so that it belongs to the picture saved, but a time of 0 keeps
        // the widget's own.
        if (!full.isNull()) {
            picture.image = std::move(full);
            if (time > 0)
                picture.time = time;
        }
    }
    snapshot::Facts facts;
    facts.camera = m_camera;
    facts.server = m_serverInfo;
    facts.time = picture.time;
    facts.live = picture.state == 0 || picture.state == ArchiveLive;
    const QImage shown =
        snapshot::Transformed(picture.image, m_settings.Rotate, m_settings.MirrorH != 0, m_settings.MirrorV != 0);
    const snapshot::Saved saved = snapshot::Save(shown, m_snapshotTarget.folder, facts);
    QString manifestError;
    // The recorder is optional and runs only after a successful save. Its error raises the alert
    // although the file exists, and Saved still reports success to the caller.
    if (saved.saved && m_snapshotTarget.recorder)
        manifestError = m_snapshotTarget.recorder(saved.path, facts);
    const bool alert = !saved.saved || !manifestError.isEmpty();
    m_ui->widgetVideo->SetBottomText(snapshot::ResultText(saved, manifestError),
                                     utils::OleNow() + kSnapshotTextMs / utils::kMsPerDay, alert);
    m_ui->widgetVideo->update();
    return saved;
}

double DialogCameraView::ArchiveFrom() const
{
    return m_archive->From();
}

double DialogCameraView::ArchiveTo() const
{
    return m_archive->To();
}

double DialogCameraView::ArchiveCurrent() const
{
    return m_archive->ArchiveCurrent();
}

double DialogCameraView::LiveCurrent() const
{
    return m_archive->LiveCurrent();
}

// Brings m_settings up to date before returning it; rotation and mirrors are already current, as
// their slots write them at once. pos() and size() match the move() and resize() of the
// constructor, so a window reopens where it was. The height includes open panels, which is why
// Close() folds them first.
CameraWindowSettings DialogCameraView::CurrentSettings()
{
    m_settings.X = pos().x();
    m_settings.Y = pos().y();
    m_settings.Width = width();
    m_settings.Height = height();
    const ZoomView zoom = Zoom();
    m_settings.Zoom = zoom.factor;
    m_settings.ZoomX = zoom.centreX;
    m_settings.ZoomY = zoom.centreY;
    return m_settings;
}

ZoomView DialogCameraView::Zoom() const
{
    return m_ui->widgetVideo->Zoom();
}

void DialogCameraView::SetZoom(const ZoomView& view)
{
    m_ui->widgetVideo->SetZoom(view);
}

void DialogCameraView::ApplyTransform()
{
    m_ui->widgetVideo->SetTransform(m_settings.Rotate, m_settings.MirrorH != 0, m_settings.MirrorV != 0);
}

void DialogCameraView::SetTitle(const QString& info)
{
    QString title = tr("Камера %1").arg(m_camera, 0, 10, QChar(' '));
    if (!info.isEmpty())
        title += ", " + info;
    setWindowTitle(title);
}

void DialogCameraView::SlotOnTimer()
{
    // A live picture that stops being followed by new ones is marked on this
    // timer too.
    m_ui->widgetVideo->CheckStale();
    m_archive->UpdateLabels();
}

void DialogCameraView::SlotRotateClicked()
{
    // Steps through 0, 1, 2, 3 and back to 0. The remainder of a negative number is negative in
    // C++, so a kept value of -3 gives -2 and is then set to 0.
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
    // make_shared puts the dialog inside the pointer's own memory block, so it must be released
    // through m_tele and not by a delete from its Qt parent.
    m_tele = std::make_shared<DialogCameraTele>(m_manager, m_camera, this);
    m_tele->setWindowOpacity(0.8);
    // Changing the flags of a widget hides it, so this comes before the dialog is shown.
    m_tele->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    ShowTeleWithWindow();
}

void DialogCameraView::ShowTeleWithWindow()
{
    if (!m_tele)
        return;
    // Qt counts a minimised window as visible, so isVisible() alone would leave the PTZ dialog on
    // the desktop after minimising. It is moved before it is shown, so that it does not appear
    // elsewhere first.
    if (isVisible() && !(windowState() & Qt::WindowMinimized)) {
        m_tele->move(TelePosition());
        m_tele->show();
    } else {
        m_tele->hide();
    }
}

// Uses size hints, not actual heights, so the answer also holds while the panels are hidden. With
// hints of 40 and 60 it gives 100 with the bottom panel and 40 without.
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
    // Close() also folds the panels when they are already folded, so the window may shrink only if
    // the top one was showing. With d = 100, opening takes a height of 300 to 400 and folding
    // brings it back to 300; folding again leaves it at 300.
    const bool topWasVisible = m_ui->groupBoxControlsTop->isVisible();
    m_ui->groupBoxControlsTop->setVisible(on);
    if (m_archiveControls)
        m_ui->groupBoxControlsBottom->setVisible(on);
    // The panels' own width counts at once (the window widens to it), not
    // after the next turn of the event loop.
    layout()->activate();
    // A maximised or full-screen window keeps its size, and the panels take their room from inside
    // it.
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
    // For a video area of 400 x 300 at (0, 0) and a PTZ dialog of 111 x 92 the corner is (289,
    // 208) in the window. If the area is only 80 wide, x becomes -31, the case the fit below is
    // for.
    const QPoint corner = mapToGlobal(
        QPoint(video->pos().x() + video->width() - tele.width(), video->pos().y() + video->height() - tele.height()));
    // Over a window narrower or lower than itself it would stick out past
    // the window's edge, and so maybe the screen's.
    const QRect wanted(corner, tele);
    return window_geometry::FitOnScreen(wanted, desktop::AvailableArea(wanted)).topLeft();
}

void DialogCameraView::KeepOnScreen()
{
    // In these states the window's geometry is not its normal one, and moving or resizing it would
    // disturb the state.
    if (isMaximized() || isFullScreen() || (windowState() & Qt::WindowMinimized))
        return;
    const QMargins frame = desktop::FrameMargins(this);
    // Uses pos() and size() because the fitted rectangle goes back through move() and resize().
    // Both are called only on a difference, so a window that already fits causes no further
    // events.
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
        // Cleared before the fit, because move() can deliver another moveEvent from inside
        // KeepOnScreen and that one must not start the fit again. While no frame is reported the
        // flag stays set and the next move asks again.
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
    // Minimising and restoring arrive here as a change of state; the show and hide events cover
    // the other cases.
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

void DialogCameraView::mousePressEvent(QMouseEvent* event)
{
    // The global point drives dragging, and the local one tells on release whether this was a
    // click.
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
        // Measured in global coordinates, as local ones shift when the window moves under the
        // pointer. From (500, 300) to (510, 305) a window at (100, 100) goes to (110, 105).
        move(pos() + (event->globalPos() - m_lastGlobal));
        event->accept();
    }
    // Also kept up while the window is maximised or full screen, so that pointer movement made
    // then is not added to a later drag.
    m_lastGlobal = event->globalPos();
    QDialog::mouseMoveEvent(event);
}

// Wheel zoom: the window grows or shrinks in steps of 200 pixels of picture
// width, anchored at the cursor, between the default box fitted to the
// picture's aspect and the screen.
void DialogCameraView::wheelEvent(QWheelEvent* event)
{
    raise();
    activateWindow();
    const int delta = event->angleDelta().y();
    if (!isMaximized() && !isFullScreen() && delta != 0) {
        // An invalid step leaves the size and the remembered wheel values as they were. A
        // maximised or full-screen window is just raised and activated.
        const window_geometry::WheelZoomStep step = window_geometry::WheelZoom(WheelZoomFrom(delta > 0));
        if (!step.valid)
            return;
        ApplyWheelZoom(step);
    }
    event->accept();
}

// Collects the geometry for one wheel step, with the window in screen coordinates and the cursor
// in those of the video area. The panels count by the toggle button's state: with hints of 100 for
// the panels and 25 for the alarm button the step reckons with 125. The values the last step left
// go in again, so that steps can build on each other.
window_geometry::WheelZoomInput DialogCameraView::WheelZoomFrom(bool zoomIn)
{
    const QWidget* video = m_ui->widgetVideo;
    window_geometry::WheelZoomInput in;
    in.zoomIn = zoomIn;
    in.windowPos = pos();
    in.clientSize = size();
    in.videoSize = video->size();
    in.defaultSize = QSize(m_defaultWidth, m_defaultHeight);
    in.imageAspect = m_ui->widgetVideo->ImageAspect();
    in.cursor = video->mapFromGlobal(QCursor::pos());
    in.frame = desktop::FrameMargins(this);
    in.screenArea = desktop::AvailableArea(QRect(pos(), size()).marginsAdded(in.frame));
    in.toggleHeight = m_ui->pushButtonToggleControls->height();
    in.panelsHeight = m_ui->pushButtonToggleControls->isChecked() ? ControlsHeight(m_archiveControls) : 0;
    // The alarm button under the picture counts as a panel while it shows.
    if (m_ui->pushButtonAcknowledgeAlarm->isVisibleTo(this))
        in.panelsHeight += m_ui->pushButtonAcknowledgeAlarm->sizeHint().height();
    in.lastWidth = m_wheelWidth;
    in.lastHeight = m_wheelHeight;
    in.lastAspect = m_wheelAspect;
    return in;
}

void DialogCameraView::ApplyWheelZoom(const window_geometry::WheelZoomStep& step)
{
    if (step.resize) {
        resize(step.geometry.size());
        move(step.geometry.topLeft());
        KeepOnScreen(); // the form's minimum size may have widened it
    }
    // Stored even when the step changes no size, and taken from the step, not from the window,
    // which KeepOnScreen may just have altered.
    m_wheelWidth = step.lastWidth;
    m_wheelHeight = step.lastHeight;
    m_wheelAspect = step.lastAspect;
}

void DialogCameraView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Flips the full-screen bit alone, so a maximised window is maximised again after leaving full
    // screen.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    QDialog::mouseDoubleClickEvent(event);
}

void DialogCameraView::keyPressEvent(QKeyEvent* event)
{
    // QDialog answers Escape with reject(), which closes the window here. In full screen the key
    // is used up to leave that state, and a second Escape closes.
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Folding comes first so that the emitted height is that of the window without its panels: 300,
// not 400, for panels of 100. This neither hides nor destroys the window; that is left to
// closeEvent's accept or to whoever receives the signal.
void DialogCameraView::Close()
{
    SlotShowControlsToggled(false);
    emit SignalClosing(CurrentSettings());
}

void DialogCameraView::closeEvent(QCloseEvent* event)
{
    // Not the base handling: it would call reject() and close twice.
    Close();
    event->accept();
}

// Replaces QDialog's version without calling it, so Escape does not hide the window by itself but
// goes through the same signal as the close button.
void DialogCameraView::reject()
{
    Close();
}
