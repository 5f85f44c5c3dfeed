#include "DialogCameraTele.h"

#include "video/IDialogCameraViewManager.h"

#include <QPushButton>
#include <QSlider>

namespace {

// Commands of the window manager's Telemetry.
enum TeleCommand
{
    kMoveUp = 1,
    kMoveDown = 2,
    kMoveLeft = 3,
    kMoveRight = 4,
    kStop = 5,
};

enum SpeedAxis
{
    kHorizontal = 1,
    kVertical = 2,
};

QPushButton* Button(QWidget* parent, const char* name, const QRect& geometry, const char* text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(geometry);
    button->setText(QString::fromUtf8(text));
    return button;
}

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
    connect(m_buttonUp, &QPushButton::pressed, this, &DialogCameraTele::ClickedUp);
    connect(m_buttonDown, &QPushButton::pressed, this, &DialogCameraTele::ClickedDown);
    connect(m_buttonLeft, &QPushButton::pressed, this, &DialogCameraTele::ClickedLeft);
    connect(m_buttonRight, &QPushButton::pressed, this, &DialogCameraTele::ClickedRight);
    for (QPushButton* button : {m_buttonUp, m_buttonDown, m_buttonLeft, m_buttonRight})
        connect(button, &QPushButton::released, this, &DialogCameraTele::ClickReleased);
    connect(m_sliderH, &QSlider::valueChanged, this, &DialogCameraTele::ChangedSliderH);
    connect(m_sliderV, &QSlider::valueChanged, this, &DialogCameraTele::ChangedSliderV);

    // The speeds kept at the server link; setting the sliders sends them
    // back (through the connections just made) when they are not 0.
    if (m_manager) {
        m_manager->GetTelemetrySpeed(m_camera, kHorizontal, &m_horizontalSpeed);
        m_manager->GetTelemetrySpeed(m_camera, kVertical, &m_verticalSpeed);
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
}

void DialogCameraTele::ClickedUp()
{
    if (m_manager)
        m_manager->Telemetry(m_camera, kMoveUp);
}

void DialogCameraTele::ClickedDown()
{
    if (m_manager)
        m_manager->Telemetry(m_camera, kMoveDown);
}

void DialogCameraTele::ClickedLeft()
{
    if (m_manager)
        m_manager->Telemetry(m_camera, kMoveLeft);
}

void DialogCameraTele::ClickedRight()
{
    if (m_manager)
        m_manager->Telemetry(m_camera, kMoveRight);
}

void DialogCameraTele::ClickReleased()
{
    if (m_manager)
        m_manager->Telemetry(m_camera, kStop);
}

void DialogCameraTele::ChangedSliderH(int val)
{
    if (m_manager)
        m_manager->SetTelemetrySpeed(m_camera, kHorizontal, val);
}

void DialogCameraTele::ChangedSliderV(int val)
{
    if (m_manager)
        m_manager->SetTelemetrySpeed(m_camera, kVertical, val);
}
