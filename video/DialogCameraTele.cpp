/*
 * Turns presses on four direction buttons and changes of two speed sliders into calls on the
 * window manager for one camera. A button sends its direction when pressed and a stop when
 * released, and the manager's answer decides whether the failure text is shown. With a null
 * manager the dialog opens but sends nothing.
 */
#include "DialogCameraTele.h"

#include "video/IDialogCameraViewManager.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QRect& geometry, const char* text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(geometry);
    button->setText(QString::fromUtf8(text));
    return button;
}

// The range is set before anything is connected and clamps what setValue is given: a kept speed of
// 120 becomes 99, and 99 is then sent back to the manager.
QSlider* Slider(QWidget* parent, const char* name, const QRect& geometry, Qt::Orientation orientation)
{
    auto* slider = new QSlider(parent);
    slider->setObjectName(QString::fromUtf8(name));
    slider->setGeometry(geometry);
    slider->setOrientation(orientation);
    slider->setRange(0, 99);
    return slider;
}

} // namespace

DialogCameraTele::DialogCameraTele(IDialogCameraViewManager* manager, int camera, QWidget* parent)
    : QDialog(parent), m_manager(manager), m_camera(camera)
{
    SetupForm();
    // A direction button moves the camera while it is held down.
    struct Direction
    {
        QPushButton* button;
        int command;
    };
    for (const Direction d : {Direction{m_buttonUp, kPtzUp}, Direction{m_buttonDown, kPtzDown},
                              Direction{m_buttonLeft, kPtzLeft}, Direction{m_buttonRight, kPtzRight}}) {
        connect(d.button, &QPushButton::pressed, this, [this, command = d.command] { Send(command); });
        connect(d.button, &QPushButton::released, this, [this] { Send(kPtzStop); });
    }
    connect(m_sliderH, &QSlider::valueChanged, this, [this](int value) { SetSpeed(kPtzHorizontal, value); });
    connect(m_sliderV, &QSlider::valueChanged, this, [this](int value) { SetSpeed(kPtzVertical, value); });

    // The speeds kept at the server link; setting the sliders sends them
    // back (through the connections just made) when they are not 0.
    if (m_manager) {
        m_manager->GetTelemetrySpeed(m_camera, kPtzHorizontal, &m_horizontalSpeed);
        m_manager->GetTelemetrySpeed(m_camera, kPtzVertical, &m_verticalSpeed);
    }
    m_sliderH->setValue(m_horizontalSpeed);
    m_sliderV->setValue(m_verticalSpeed);
}

void DialogCameraTele::SetupForm()
{
    if (objectName().isEmpty())
        setObjectName(QString::fromUtf8("DialogCameraTele"));
    resize(111, 92);
    setWindowTitle(QString::fromUtf8("<>"));
    m_buttonUp = Button(this, "buttonUp", QRect(31, 0, 30, 30), "/\\");
    m_buttonLeft = Button(this, "buttonLeft", QRect(0, 20, 30, 30), "<");
    m_buttonDown = Button(this, "buttonDown", QRect(31, 40, 30, 30), "\\/");
    m_buttonRight = Button(this, "buttonRight", QRect(62, 20, 30, 30), ">");
    m_sliderH = Slider(this, "sliderHSpeed", QRect(4, 70, 81, 16), Qt::Horizontal);
    m_sliderV = Slider(this, "sliderVSpeed", QRect(90, 4, 16, 64), Qt::Vertical);
    m_failure = new QLabel(tr("Сервер не подтвердил команду"), this);
    m_failure->setObjectName(QString::fromUtf8("labelCommandFailed"));
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    // The label lies just below the form's lower edge, at y = 92 and 107 wide, so the form must
    // have its size by now. ShowFailure uncovers it by making the dialog taller.
    m_failure->setGeometry(2, height(), width() - 4, m_failure->heightForWidth(width() - 4));
    m_failure->hide();
}

void DialogCameraTele::Send(int command)
{
    if (!m_manager)
        return;
    const bool confirmed = m_manager->Telemetry(m_camera, command) == 0;
    // A confirmed stop leaves the text alone: after a refused move the release sends a stop, whose
    // success would otherwise wipe the failure at once. A stop that is not confirmed does show it.
    if (!confirmed || command != kPtzStop)
        ShowFailure(!confirmed);
}

void DialogCameraTele::ShowFailure(bool failed)
{
    // isHidden() is asked, not isVisible(), which is also false while the dialog itself is hidden.
    // Without this test two failures in a row would add the label's height twice.
    if (failed == !m_failure->isHidden())
        return;
    // The buttons stay under the pointer: the dialog grows downwards.
    m_failure->setVisible(failed);
    resize(width(), height() + (failed ? m_failure->height() : -m_failure->height()));
}

void DialogCameraTele::SetSpeed(int axis, int value)
{
    if (m_manager)
        m_manager->SetTelemetrySpeed(m_camera, axis, value);
}
