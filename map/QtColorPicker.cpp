/*
 * Draws colour swatches, keeps the list of them and lets the user choose one from a popup grid. A
 * click builds a fresh popup from the list, so swatches added since the last one appear without an
 * update step. A choice in the grid or in the colour dialog ends in setCurrentColor, which stores
 * the colour, redraws the button and emits colorChanged.
 */
#include "QtColorPicker.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSwatchSize = 16;

// The name a colour taken from the colour dialog gets in the grid.
const char* const kCustomColorName = QT_TRANSLATE_NOOP("QtColorPicker", "Custom");

// A square of the colour with a thin grey border.
QPixmap SwatchPixmap(const QColor& color)
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    // A new pixmap has undefined contents, and a translucent colour is blended over this white.
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.fillRect(pixmap.rect(), color);
    painter.setPen(Qt::gray);
    // A one-pixel pen draws a rectangle one pixel wider and taller than its size, so the right and
    // bottom edges are pulled in to stay inside the pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return pixmap;
}

// Columns of a roughly square grid for that many entries.
int ColumnsFor(int count)
{
    // Rounded up: 10 entries have a root of about 3.16 and get 4 columns. The result is at least 1
    // because BuildPopup divides by it even when the grid is empty.
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
}

} // namespace

QtColorPicker::QtColorPicker(QWidget* parent) : QPushButton(parent)
{
    setIconSize(QSize(kSwatchSize, kSwatchSize));
    connect(this, &QPushButton::clicked, this, &QtColorPicker::ShowPopup);
    UpdateButtonSwatch();
}

QtColorPicker::~QtColorPicker() = default;

void QtColorPicker::insertColor(const QColor& color, const QString& name, int index)
{
    // Keeps each colour in the list once; a repeated colour keeps its first name and place.
    if (!color.isValid() || IndexOf(color) >= 0)
        return;
    const int count = colorCount();
    const int at = index < 0 || index > count ? count : index;
    m_swatches.insert(m_swatches.begin() + at, Swatch{color, name});
}

int QtColorPicker::colorCount() const
{
    return static_cast<int>(m_swatches.size());
}

QColor QtColorPicker::color(int index) const
{
    return index >= 0 && index < colorCount() ? m_swatches[static_cast<std::size_t>(index)].color : QColor();
}

QString QtColorPicker::colorName(int index) const
{
    return index >= 0 && index < colorCount() ? m_swatches[static_cast<std::size_t>(index)].name : QString();
}

QColor QtColorPicker::currentColor() const
{
    return m_current;
}

void QtColorPicker::setColorDialogEnabled(bool enabled)
{
    m_colorDialogEnabled = enabled;
}

bool QtColorPicker::colorDialogEnabled() const
{
    return m_colorDialogEnabled;
}

void QtColorPicker::setCurrentColor(const QColor& color)
{
    // Setting the same colour again emits nothing, so a slot that writes the colour back does not
    // start a loop.
    if (!color.isValid() || (m_current.isValid() && m_current.rgba() == color.rgba()))
        return;
    m_current = color;
    UpdateButtonSwatch();
    emit colorChanged(m_current);
}

int QtColorPicker::IndexOf(const QColor& color) const
{
    // Compared by value: a colour made from a name and the same colour made
    // from its components are one swatch.
    for (int i = 0; i < colorCount(); ++i)
        if (m_swatches[static_cast<std::size_t>(i)].color.rgba() == color.rgba())
            return i;
    return -1;
}

void QtColorPicker::UpdateButtonSwatch()
{
    setIcon(m_current.isValid() ? QIcon(SwatchPixmap(m_current)) : QIcon());
}

void QtColorPicker::ShowPopup()
{
    if (m_popup)
        m_popup->close();
    m_popup = BuildPopup();
    // The placement below reads the popup's size, so it has to be settled before the popup is
    // shown.
    m_popup->adjustSize();

    // Below the button, kept on the screen.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize size = m_popup->size();
        if (at.y() + size.height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        // The upper bound is raised to the left edge when the popup is wider than the screen,
        // because std::clamp is undefined for reversed bounds.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        at.setY(std::max(at.y(), area.top()));
    }
    m_popup->move(at);
    m_popup->show();
}

QFrame* QtColorPicker::BuildPopup()
{
    // A Qt::Popup window closes on a click outside it and on Escape.
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    popup->setObjectName("colorPickerPopup");
    auto* grid = new QGridLayout(popup);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);

    const int columns = ColumnsFor(colorCount());
    for (int i = 0; i < colorCount(); ++i) {
        const Swatch& swatch = m_swatches[static_cast<std::size_t>(i)];
        auto* button = new QToolButton(popup);
        button->setAutoRaise(true);
        button->setIconSize(QSize(kSwatchSize, kSwatchSize));
        button->setIcon(QIcon(SwatchPixmap(swatch.color)));
        button->setToolTip(swatch.name);
        button->setCheckable(true);
        button->setChecked(m_current.isValid() && swatch.color.rgba() == m_current.rgba());
        // The slot runs later, so it holds its own copy of the colour and does not depend on the
        // list staying as it is.
        const QColor color = swatch.color;
        connect(button, &QToolButton::clicked, this, [this, color] { PickFromPopup(color); });
        grid->addWidget(button, i / columns, i % columns);
    }

    if (m_colorDialogEnabled) {
        auto* more = new QPushButton(tr("Другой…"), popup);
        more->setObjectName("buttonMoreColors");
        more->setToolTip(tr("Выбрать цвет в диалоге"));
        // The first row below the swatches: 7 swatches in 3 columns fill (7 + 2) / 3 = 3 rows, so
        // the button goes to row 3, counted from 0.
        const int row = (colorCount() + columns - 1) / columns;
        grid->addWidget(more, row, 0, 1, columns);
        connect(more, &QPushButton::clicked, this, [this] {
            if (m_popup)
                m_popup->close();
            // The dialog runs its own event loop: opened from the event loop,
            // not from inside the popup's button that is being deleted.
            QTimer::singleShot(0, this, &QtColorPicker::PickFromColorDialog);
        });
    }
    return popup;
}

void QtColorPicker::PickFromPopup(const QColor& color)
{
    // Closed first, so the slots of colorChanged run with the popup already gone.
    if (m_popup)
        m_popup->close();
    setCurrentColor(color);
}

void QtColorPicker::PickFromColorDialog()
{
    const QColor color =
        QColorDialog::getColor(m_current.isValid() ? m_current : QColor(Qt::white), this, tr("Выбор цвета"));
    // A cancelled dialog returns an invalid colour, and the current one stays.
    if (!color.isValid())
        return;
    insertColor(color, tr(kCustomColorName));
    setCurrentColor(color);
}
