/*
 * Keeps one camera window's archive controls in step with the window manager. Toggle and play
 * requests bring back a state, which goes to Apply; after construction only Apply changes m_state,
 * and it sets the buttons, the slider and the video widget to match. Bounds, cursor and live time
 * are merely stored as the manager tells them, and UpdateLabels draws the labels and the slider
 * from those stored values. StateShown and LabelsUpdated pass both kinds of change on to
 * listeners. Without a manager the requests do nothing.
 */
#include "CameraArchivePanel.h"

#include "utils/OleTime.h"
#include "video/DialogCameraViewForm.h"
#include "video/IDialogCameraViewManager.h"

#include <QDebug>

#include <algorithm>

namespace {

// Beyond every slider position: the first move counts as one backward.
constexpr int kNoPosition = 99999999;

QString TimeText(double ole)
{
    return QString::fromStdString(utils::FormatOleTime(ole));
}

} // namespace

namespace archive_slider {

// The range is split into as many steps as the slider has positions. With 0..99, position 50 is
// half way, and position 99 is 0.99 of the range, one step before `to`. The position is multiplied
// as it is, so `from` itself belongs to position 0.
Seek SeekAt(double from, double to, int minimum, int maximum, int position, int lastPosition, bool lastForward)
{
    Seek seek;
    seek.time = from + (to - from) / (maximum - minimum + 1) * static_cast<double>(position);
    seek.forward = lastPosition == position ? lastForward : lastPosition < position;
    // The ends override the direction of the move: at the minimum there is nothing earlier to
    // play, at the maximum nothing later.
    if (position == minimum)
        seek.forward = true;
    else if (position == maximum)
        seek.forward = false;
    return seek;
}

// Needs from < to, since it divides by the length of the range; UpdateLabels checks that first.
// The fraction is cut off: with 0..99, the middle of the range gives 49.5 and so 49, and `to`
// gives 99.
int PositionOf(double from, double to, int minimum, int maximum, double time)
{
    return static_cast<int>((maximum - minimum) * (time - from) / (to - from));
}

} // namespace archive_slider

CameraArchivePanel::CameraArchivePanel(Ui_DialogCameraView& ui, int camera, IDialogCameraViewManager* manager,
                                       QObject* parent)
    : QObject(parent), m_ui(ui), m_camera(camera), m_manager(manager), m_state(ArchiveLive),
      m_lastSliderValue(kNoPosition)
{
    connect(m_ui.buttonArchiveSwitch, &QPushButton::clicked, this, &CameraArchivePanel::OnToggle);
    // Each play button asks the manager, and shows the state it answers.
    struct PlayButton
    {
        QPushButton* button;
        int (IDialogCameraViewManager::*request)(int camera);
    };
    for (const PlayButton& play :
         {PlayButton{m_ui.buttonArchiveBackward, &IDialogCameraViewManager::ArchivePlayBackward},
          PlayButton{m_ui.buttonArchivePause, &IDialogCameraViewManager::ArchivePause},
          PlayButton{m_ui.buttonArchiveForward, &IDialogCameraViewManager::ArchivePlayForward}})
        connect(play.button, &QPushButton::clicked, this, [this, request = play.request] {
            if (m_manager)
                ApplyAnswer((m_manager->*request)(m_camera));
        });
    QSlider* slider = m_ui.sliderArchivePos;
    connect(slider, &QSlider::sliderMoved, this, [this](int position) {
        qDebug().nospace() << "Camera " << m_camera << "   ArchiveSliderMove to " << position;
    });
    connect(slider, &QSlider::valueChanged, this, &CameraArchivePanel::OnSliderValueChanged);
    connect(slider, &QSlider::sliderPressed, this, [this] {
        qDebug().nospace() << "Camera " << m_camera << "   ArchiveSliderPressed";
        m_sliderHeld = true;
    });
    connect(slider, &QSlider::sliderReleased, this, [this] {
        qDebug().nospace() << "Camera " << m_camera << "   ArchiveSliderReleased";
        m_sliderHeld = false;
    });
    // The window starts live, where these controls have nothing to act on; Apply enables them in
    // the archive.
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui.buttonArchiveBackward), static_cast<QWidget*>(m_ui.buttonArchiveForward),
          static_cast<QWidget*>(m_ui.buttonArchivePause), static_cast<QWidget*>(slider)})
        w->setEnabled(false);
}

void CameraArchivePanel::Apply(int state)
{
    // A value outside the known states is dropped and the window keeps the state it shows.
    if (state < ArchiveForward || state > ArchiveLive)
        return;
    m_ui.buttonArchiveBackward->setChecked(state == ArchiveBackward);
    m_ui.buttonArchiveForward->setChecked(state == ArchiveForward);
    m_ui.buttonArchivePause->setChecked(state == ArchivePaused);
    m_ui.buttonArchiveSwitch->setChecked(state != ArchiveLive);
    const bool archive = state != ArchiveLive;
    m_ui.buttonArchiveBackward->setEnabled(archive);
    m_ui.buttonArchiveForward->setEnabled(archive);
    m_ui.buttonArchivePause->setEnabled(archive);
    m_ui.sliderArchivePos->setEnabled(archive);
    m_ui.pushButtonExportClip->setVisible(archive);
    // Stored before StateShown is emitted, so that a listener calling State() gets the new state.
    m_state = state;
    // Pausing leaves the direction alone; TogglePlay resumes in it.
    if (state == ArchiveForward || state == ArchiveBackward)
        m_playedForward = state == ArchiveForward;
    m_ui.widgetVideo->SetLive(!archive);
    m_ui.widgetVideo->ShowState(state, archive ? m_archiveCurrent : m_liveCurrent);
    emit StateShown(state);
}

void CameraArchivePanel::ApplyAnswer(int state)
{
    if (state)
        Apply(state);
}

void CameraArchivePanel::ShowState(int state)
{
    if (m_state == ArchiveLive)
        return;
    Apply(state);
}

void CameraArchivePanel::ShowDates(double from, double to)
{
    // Reversed bounds leave the earlier ones in place. Equal bounds are stored, but the from < to
    // tests elsewhere treat them as no range.
    if (to < from)
        return;
    m_from = from;
    m_to = to;
}

void CameraArchivePanel::OnToggle(bool on)
{
    if (!m_manager)
        return;
    // The click has already flipped the button, so a refusal (0) must apply the old state again to
    // flip it back. setChecked() does not emit clicked, so this cannot loop.
    if (const int state = m_manager->ArchiveToggle(m_camera, on))
        Apply(state);
    else
        Apply(m_state); // the button shows the state the window keeps
}

void CameraArchivePanel::SetArchive(bool on)
{
    // The request is made only when being in the archive differs from what is asked, so repeated
    // calls send nothing.
    if ((m_state != ArchiveLive) != on)
        OnToggle(on);
}

void CameraArchivePanel::OnSliderValueChanged(int position)
{
    qDebug().nospace() << "Camera " << m_camera << "   ArchiveSliderValueChanged to " << position;
    QSlider* slider = m_ui.sliderArchivePos;
    // A disabled slider belongs to a live window, where a change of value must not seek.
    if (!slider->isEnabled() || !m_manager)
        return;
    const archive_slider::Seek seek = archive_slider::SeekAt(m_from, m_to, slider->minimum(), slider->maximum(),
                                                             position, m_lastSliderValue, m_lastForward);
    m_lastSliderValue = position;
    m_lastForward = seek.forward;
    // The moment first: the window shows it with the state the seek brings.
    m_archiveCurrent = seek.time;
    m_manager->ArchiveSeek(seek.time, seek.forward);
}

void CameraArchivePanel::UpdateLabels()
{
    const double current = m_state == ArchiveLive ? m_liveCurrent : m_archiveCurrent;
    if (current > 0)
        m_ui.labelCurrent->setText(TimeText(current));
    if (m_state != ArchiveLive && m_from > 0 && m_from < m_to) {
        m_ui.labelArchiveFrom->setText(TimeText(m_from));
        m_ui.labelArchiveTo->setText(TimeText(m_to));
    } else {
        m_ui.labelArchiveFrom->clear();
        m_ui.labelArchiveTo->clear();
    }
    QSlider* slider = m_ui.sliderArchivePos;
    // While the operator holds the handle, the cursor must not pull it away.
    if (!m_sliderHeld && m_archiveCurrent > 0 && m_from < m_to) {
        // With tracking off, setSliderPosition moves the handle without emitting valueChanged;
        // otherwise each refresh would come back through OnSliderValueChanged as a seek.
        slider->setTracking(false);
        slider->setSliderPosition(
            archive_slider::PositionOf(m_from, m_to, slider->minimum(), slider->maximum(), m_archiveCurrent));
        slider->setTracking(true);
    }
    // Last, so that listeners read the same moments the labels now show.
    emit LabelsUpdated();
}

void CameraArchivePanel::TogglePlay()
{
    if (!m_manager || m_state == ArchiveLive)
        return;
    if (m_state != ArchivePaused)
        ApplyAnswer(m_manager->ArchivePause(m_camera));
    else if (m_playedForward)
        ApplyAnswer(m_manager->ArchivePlayForward(m_camera));
    else
        ApplyAnswer(m_manager->ArchivePlayBackward(m_camera));
}

bool CameraArchivePanel::Step(bool forward)
{
    return m_manager && m_state == ArchivePaused && m_manager->ArchiveStep(forward);
}

bool CameraArchivePanel::Shift(double seconds)
{
    // A cursor of 0 means none has been told yet, so there is nothing to count the seconds from.
    if (!m_manager || m_state == ArchiveLive || m_archiveCurrent <= 0)
        return false;
    // OLE dates count days: 10 seconds are 10 / 86400, about 0.000116. The stored cursor is not
    // changed here; the new one comes through ShowArchiveCurrent.
    return m_manager->ArchiveMoveTo(m_archiveCurrent + seconds / utils::kSecondsPerDay, false);
}

QString CameraArchivePanel::GoTo(double time)
{
    if (!m_manager || m_state == ArchiveLive)
        return QString();
    const bool known = m_from > 0 && m_from < m_to;
    // std::clamp requires ordered bounds, which `known` ensures.
    const double target = known ? std::clamp(time, m_from, m_to) : time;
    // Without known bounds the manager is not asked at all.
    if (!known || !m_manager->ArchiveMoveTo(target, true))
        return tr("Нет записи на это время");
    // An exact comparison works because clamp returns a time within the bounds unchanged. With
    // bounds 100 to 200, a time of 250 becomes 200 and the note names that moment; 150 stays 150
    // and the note is empty.
    if (target != time)
        return tr("Нет записи на это время. Ближайшая запись: %1").arg(TimeText(target));
    return QString();
}
