/*
 * Edits one camera's record directly, without a working copy. The constructor overwrites a new
 * camera with the remembered values, then builds the widgets, fills them from the record and
 * connects the signals last, so that filling writes nothing back. After that the slider, colour
 * and icon-type slots store their value and redraw the preview through UpdatePreview(), while the
 * two check boxes just store theirs. The number and the information text reach the record at Save,
 * which also renews the remembered values.
 */
#include "DialogCameraEdit.h"

#include "config/LocalText.h"
#include "map/QtColorPicker.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QTransform>

#include <algorithm>

namespace {

// The values a new camera starts with: those of the camera saved last, kept
// for the whole run of the program (never written to disk).
MapCamera& RememberedCamera()
{
    // Built on the first call, so a new camera gets MapCamera's own defaults until Save has been
    // pressed once.
    static MapCamera camera;
    return camera;
}

// The swatches offered besides the camera's own colour, in the order shown;
// their names are translated where they are offered.
struct NamedColor
{
    Qt::GlobalColor color;
    const char* name;
};

// QT_TRANSLATE_NOOP leaves the text as it is and marks it for the translation tools.
// FillControls() looks it up later with tr(), so the context given here must stay equal to the
// class name, or the lookup finds nothing.
const NamedColor kSwatches[] = {
    {Qt::black, QT_TRANSLATE_NOOP("DialogCameraEdit", "Черный")},
    {Qt::white, QT_TRANSLATE_NOOP("DialogCameraEdit", "Белый")},
    {Qt::red, QT_TRANSLATE_NOOP("DialogCameraEdit", "Красный")},
    {Qt::darkRed, QT_TRANSLATE_NOOP("DialogCameraEdit", "Темно-красный")},
    {Qt::darkGreen, QT_TRANSLATE_NOOP("DialogCameraEdit", "Темно-зеленый")},
    {Qt::blue, QT_TRANSLATE_NOOP("DialogCameraEdit", "Синий")},
    {Qt::darkBlue, QT_TRANSLATE_NOOP("DialogCameraEdit", "Темно-синий")},
    {Qt::magenta, QT_TRANSLATE_NOOP("DialogCameraEdit", "Фиолетовый")},
    {Qt::darkMagenta, QT_TRANSLATE_NOOP("DialogCameraEdit", "Темно-фиолетовый")},
    {Qt::yellow, QT_TRANSLATE_NOOP("DialogCameraEdit", "Желтый")},
    {Qt::darkYellow, QT_TRANSLATE_NOOP("DialogCameraEdit", "Темно-желтый")},
    {Qt::gray, QT_TRANSLATE_NOOP("DialogCameraEdit", "Серый")},
    {Qt::darkGray, QT_TRANSLATE_NOOP("DialogCameraEdit", "Темно-серый")},
    {Qt::lightGray, QT_TRANSLATE_NOOP("DialogCameraEdit", "Светло-серый")},
};

// The range also bounds later setValue() calls: a value outside it is moved to the nearer end.
QSlider* HorizontalSlider(const char* name, int minimum, int maximum, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(minimum, maximum);
    return slider;
}

QLabel* RightAlignedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

} // namespace

// The pointer is kept and written through, so the record must not be null and must outlive the
// dialog. An icon that fails to load stays a null image, which UpdatePreview() allows for.
DialogCameraEdit::DialogCameraEdit(MapCamera* camera, QWidget* parent)
    : QDialog(parent), m_camera(camera), m_iconPlain(":/Loktara/icons/cam_p.png"),
      m_iconCircle(":/Loktara/icons/cam_pc.png")
{
    // Number 0 marks a new camera. The whole record is replaced, so whatever else the caller had
    // put in it is overwritten at this point.
    if (m_camera->OrloNumber == 0)
        *m_camera = RememberedCamera();
    BuildWidgets();
    // Filling has to come before connecting: the sliders clamp and truncate what they are given,
    // and a connected slot would write that altered value into the record.
    FillControls();
    ConnectSignals();
}

DialogCameraEdit::~DialogCameraEdit() = default;

void DialogCameraEdit::ForgetRememberedCamera()
{
    RememberedCamera() = MapCamera();
}

void DialogCameraEdit::BuildWidgets()
{
    setObjectName("DialogCameraEdit");
    setWindowTitle(tr("Редактирование камеры"));

    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    // Labels go in column 0 and controls in column 1, the wide ones reaching into column 2. The
    // preview fills columns 5 and 6 beside them, with the buttons below it in row 12.
    auto* grid = new QGridLayout();
    grid->setSpacing(6);
    outer->addLayout(grid);

    auto* labelNumber = new QLabel(tr("Номер в системе ORLO"), this);
    labelNumber->setObjectName("labelNumber");
    grid->addWidget(labelNumber, 0, 0);

    m_editNumber = new QLineEdit(this);
    m_editNumber->setObjectName("editNumber");
    m_editNumber->setMaximumWidth(50);
    // Five characters hold at most 99999, so the conversion to int in SaveDataClicked() cannot
    // overflow.
    m_editNumber->setMaxLength(5);
    grid->addWidget(m_editNumber, 0, 1);

    auto* labelInfo = new QLabel(tr("Информация о камере"), this);
    labelInfo->setObjectName("labelInfo");
    grid->addWidget(labelInfo, 1, 0);

    m_editInfo = new QLineEdit(this);
    m_editInfo->setObjectName("editInfo");
    grid->addWidget(m_editInfo, 1, 1, 1, 2);

    // Both radio buttons have the dialog as their parent, which is enough for Qt to make them
    // exclude each other without a button group.
    m_radioCameraPlain = new QRadioButton(tr("Тип 1"), this);
    m_radioCameraPlain->setObjectName("radioCameraPlain");
    grid->addWidget(m_radioCameraPlain, 2, 1);

    m_radioCameraPlainCircle = new QRadioButton(tr("Тип 2"), this);
    m_radioCameraPlainCircle->setObjectName("radioCameraPlainCircle");
    grid->addWidget(m_radioCameraPlainCircle, 3, 1);

    grid->addWidget(RightAlignedLabel("label", tr("Угол"), this), 4, 0);
    m_sliderCameraAngle =
        HorizontalSlider("sliderCameraAngle", camera_limits::kAngleMin, camera_limits::kAngleMax, this);
    grid->addWidget(m_sliderCameraAngle, 4, 1);

    m_pushButtonColorPicker = new QtColorPicker(this);
    m_pushButtonColorPicker->setObjectName("pushButtonColorPicker");
    m_pushButtonColorPicker->setText(tr("Цвет"));
    m_pushButtonColorPicker->setColorDialogEnabled(true);
    grid->addWidget(m_pushButtonColorPicker, 5, 1);

    grid->addWidget(RightAlignedLabel("label_2", tr("Непрозрачность"), this), 6, 0);
    // Opacity in percent: 20 to 100 stands for an alpha of 0.2 to 1.0, so the slider cannot make
    // an icon fully invisible.
    m_sliderCameraAlpha = HorizontalSlider("sliderCameraAlpha", 20, 100, this);
    m_sliderCameraAlpha->setValue(100);
    grid->addWidget(m_sliderCameraAlpha, 6, 1);

    grid->addWidget(RightAlignedLabel("label_3", tr("Размер"), this), 7, 0);
    // Size in tenths: 2 to 10 stands for a scale of 0.2 to 1.0.
    m_sliderCameraScale = HorizontalSlider("sliderCameraScale", 2, 10, this);
    m_sliderCameraScale->setSingleStep(1);
    m_sliderCameraScale->setPageStep(1);
    m_sliderCameraScale->setValue(2);
    m_sliderCameraScale->setTickPosition(QSlider::TicksAbove);
    // With interval 0 Qt takes the tick distance from the single and page steps, both 1 here, so
    // each position gets a tick.
    m_sliderCameraScale->setTickInterval(0);
    grid->addWidget(m_sliderCameraScale, 7, 1);

    m_checkBoxShowOnAlarm = new QCheckBox(tr("Отображать при тревоге OrloCenter"), this);
    m_checkBoxShowOnAlarm->setObjectName("checkBoxShowOnAlarm");
    grid->addWidget(m_checkBoxShowOnAlarm, 8, 1, 1, 2);

    m_checkBoxShowOnNewAutoPlate = new QCheckBox(tr("Отображать при новом номере OrloАвто"), this);
    m_checkBoxShowOnNewAutoPlate->setObjectName("checkBoxShowOnNewAutoPlate");
    grid->addWidget(m_checkBoxShowOnNewAutoPlate, 9, 1, 1, 2);

    m_labelImage = new QLabel("TextLabel", this);
    m_labelImage->setObjectName("labelImage");
    // The minimum size keeps the dialog from changing its layout while a small icon is turned or
    // resized.
    m_labelImage->setMinimumSize(200, 200);
    m_labelImage->setFrameShape(QFrame::Box);
    m_labelImage->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_labelImage, 0, 5, 8, 2);

    m_buttonSave = new QPushButton(tr("Сохранить"), this);
    m_buttonSave->setObjectName("buttonSave");
    grid->addWidget(m_buttonSave, 12, 5);

    m_buttonCancel = new QPushButton(tr("Отмена"), this);
    m_buttonCancel->setObjectName("buttonCancel");
    grid->addWidget(m_buttonCancel, 12, 6);

    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    grid->addItem(new QSpacerItem(50, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 12, 2);

    // Each call puts its second widget right after its first, so the calls form one chain. A
    // control added in the middle needs the pairs on both sides of it changed.
    setTabOrder(m_editNumber, m_editInfo);
    setTabOrder(m_editInfo, m_radioCameraPlain);
    setTabOrder(m_radioCameraPlain, m_radioCameraPlainCircle);
    setTabOrder(m_radioCameraPlainCircle, m_sliderCameraAngle);
    setTabOrder(m_sliderCameraAngle, m_pushButtonColorPicker);
    setTabOrder(m_pushButtonColorPicker, m_sliderCameraAlpha);
    setTabOrder(m_sliderCameraAlpha, m_sliderCameraScale);
    setTabOrder(m_sliderCameraScale, m_checkBoxShowOnAlarm);
    setTabOrder(m_checkBoxShowOnAlarm, m_checkBoxShowOnNewAutoPlate);
    setTabOrder(m_checkBoxShowOnNewAutoPlate, m_buttonSave);
    setTabOrder(m_buttonSave, m_buttonCancel);

    // Opens at its usual size when the texts fit in it; the layout gives
    // them the room they need in the desktop's font otherwise.
    resize(QSize(611, 302).expandedTo(sizeHint()));
    // Computes the geometry at once, so that the widgets have their places before the dialog is
    // shown.
    outer->activate();
}

void DialogCameraEdit::FillControls()
{
    // A new camera's number field stays empty and gets no validator. The validator belongs to the
    // edit and is deleted with it.
    if (m_camera->OrloNumber > 0) {
        m_editNumber->setText(QString::number(m_camera->OrloNumber));
        m_editNumber->setValidator(
            new QIntValidator(camera_limits::kNumberMin, camera_limits::kNumberMax, m_editNumber));
    }
    if (!m_camera->Info.empty())
        m_editInfo->setText(FromLocal8Bit(m_camera->Info));

    // Any other type leaves both buttons unchecked, and the record keeps that type until the user
    // picks one.
    if (m_camera->type == 0)
        m_radioCameraPlain->setChecked(true);
    else if (m_camera->type == 1)
        m_radioCameraPlainCircle->setChecked(true);

    m_sliderCameraAngle->setValue(m_camera->angle);
    // Fractions are cut off and the slider clamps the rest: 0.756 shows as 75, and 0.1 shows as
    // 20. The record keeps its own value until the slider is moved.
    m_sliderCameraAlpha->setValue(static_cast<int>(m_camera->alpha * 100));
    m_sliderCameraScale->setValue(static_cast<int>(m_camera->scale * 10));

    // QColor(QRgb) ignores the top byte and makes the colour opaque.
    const QColor color(static_cast<QRgb>(m_camera->color));
    m_pushButtonColorPicker->setCurrentColor(color);
    m_pushButtonColorPicker->insertColor(color, " ");
    for (const NamedColor& swatch : kSwatches)
        m_pushButtonColorPicker->insertColor(swatch.color, tr(swatch.name));

    m_checkBoxShowOnAlarm->setChecked(m_camera->ShowOnNewAlarm != 0);
    m_checkBoxShowOnNewAutoPlate->setChecked(m_camera->ShowOnNewAutoPlate != 0);

    // The signals are not connected yet, so the first preview has to be drawn explicitly.
    UpdatePreview();
}

void DialogCameraEdit::ConnectSignals()
{
    connect(m_buttonSave, &QPushButton::clicked, this, &DialogCameraEdit::SaveDataClicked);
    connect(m_buttonCancel, &QPushButton::clicked, this, &DialogCameraEdit::CancelClicked);
    connect(m_sliderCameraAngle, &QSlider::valueChanged, this, &DialogCameraEdit::ChangedSliderAngle);
    connect(m_sliderCameraAlpha, &QSlider::valueChanged, this, &DialogCameraEdit::ChangedSliderAlpha);
    connect(m_sliderCameraScale, &QSlider::valueChanged, this, &DialogCameraEdit::ChangedSliderSize);
    // A switch from one type to the other runs the slot twice, once for each button. The new
    // button is already checked both times, so both runs store the same type.
    connect(m_radioCameraPlain, &QRadioButton::toggled, this, &DialogCameraEdit::ToggledRadioCameraIcon);
    connect(m_radioCameraPlainCircle, &QRadioButton::toggled, this, &DialogCameraEdit::ToggledRadioCameraIcon);
    connect(m_pushButtonColorPicker, &QtColorPicker::colorChanged, this, &DialogCameraEdit::ChangedColor);
    connect(m_checkBoxShowOnAlarm, &QCheckBox::toggled, this, &DialogCameraEdit::CheckBoxShowOnAlarmToggled);
    connect(m_checkBoxShowOnNewAutoPlate, &QCheckBox::toggled, this,
            &DialogCameraEdit::CheckBoxShowOnNewAutoPlateToggled);
}

void DialogCameraEdit::ChangedSliderAngle(int val)
{
    m_camera->angle = val;
    UpdatePreview();
}

// The reverse of the conversion in FillControls(): 75 is stored as 0.75.
void DialogCameraEdit::ChangedSliderAlpha(int val)
{
    m_camera->alpha = static_cast<float>(val) / 100.0f;
    UpdatePreview();
}

// Position 7 is stored as a scale of 0.7.
void DialogCameraEdit::ChangedSliderSize(int val)
{
    m_camera->scale = static_cast<float>(val) / 10.0f;
    UpdatePreview();
}

void DialogCameraEdit::ChangedColor(QColor color)
{
    // rgb() puts 0xFF in the top byte, and the mask decides which bits are stored. Opacity is kept
    // apart, in alpha.
    m_camera->color = color.rgb() & camera_limits::kColorMask;
    UpdatePreview();
}

void DialogCameraEdit::ToggledRadioCameraIcon(bool)
{
    // Both buttons report here, the one switched off as well as the one
    // switched on: the checked one decides.
    if (m_radioCameraPlain->isChecked())
        m_camera->type = 0;
    else if (m_radioCameraPlainCircle->isChecked())
        m_camera->type = 1;
    UpdatePreview();
}

void DialogCameraEdit::CheckBoxShowOnAlarmToggled(bool on)
{
    m_camera->ShowOnNewAlarm = on ? 1 : 0;
}

void DialogCameraEdit::CheckBoxShowOnNewAutoPlateToggled(bool on)
{
    m_camera->ShowOnNewAutoPlate = on ? 1 : 0;
}

// The record and the remembered values are written before the number is tested, so a press that
// leaves the dialog open has stored them too.
void DialogCameraEdit::SaveDataClicked()
{
    m_camera->Info = ToLocal8Bit(m_editInfo->text());
    // A text that is not a number gives 0, like an empty one.
    m_camera->OrloNumber = m_editNumber->text().toInt(nullptr, 10);

    // Everything but the number and the text carries over to the next new camera. The number must
    // be 0 here, because the constructor recognises a new camera by it.
    MapCamera& remembered = RememberedCamera();
    remembered = *m_camera;
    remembered.OrloNumber = 0;
    remembered.Info.clear();

    // Without a number the dialog stays open, and says nothing.
    if (m_camera->OrloNumber != 0)
        done(QDialog::Accepted);
}

// Nothing is rolled back: the record keeps what the slots have written.
void DialogCameraEdit::CancelClicked()
{
    done(QDialog::Rejected);
}

// Scales and turns the icon of the current type, then recolours it with the record's colour and
// opacity. It reads the record and not the controls, so a slot has to store its value before
// calling it.
void DialogCameraEdit::UpdatePreview()
{
    // There is no icon for a higher type, so the label stays as it is.
    if (m_camera->type > camera_limits::kTypeMax)
        return;
    const QImage& icon = m_camera->type == 0 ? m_iconPlain : m_iconCircle;

    // transformed() makes the result as large as the turned icon's bounding box, so no corner is
    // cut off: a 100 by 50 icon at 90 degrees and scale 0.5 becomes about 25 by 50.
    QTransform transform;
    transform.scale(m_camera->scale, m_camera->scale);
    transform.rotate(m_camera->angle, Qt::ZAxis);
    const QImage image = icon.transformed(transform, Qt::SmoothTransformation);
    if (image.isNull()) {
        // No icon resource (or nothing left of it): the preview stays empty.
        m_labelImage->setPixmap(QPixmap());
        // Leaving here also keeps QPainter from being opened on a null pixmap.
        return;
    }

    // QColor takes components from 0 to 255, hence the clamp: alpha 0.5 gives 127, while 1.2 would
    // give 306 and becomes 255.
    const QColor color((m_camera->color >> 16) & 0xFF, (m_camera->color >> 8) & 0xFF, m_camera->color & 0xFF,
                       std::clamp(static_cast<int>(m_camera->alpha * 255), 0, 255));
    QPixmap pixmap = QPixmap::fromImage(image);
    // SourceIn keeps the icon's shape (its transparency) and gives every
    // opaque pixel the colour.
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    // Painting is finished before the label takes its copy of the pixmap.
    painter.end();
    m_labelImage->setPixmap(pixmap);
}
