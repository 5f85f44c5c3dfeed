#pragma once

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <vector>

class QFrame;

// A push button that shows the current colour as a swatch beside its caption.
// Clicking it opens a popup grid of named swatches (their names are the
// tooltips), roughly square, with as many columns as the number of swatches
// calls for; when the colour dialog is enabled, the popup's last entry opens
// the standard colour dialog, and a colour taken from it joins the grid as
// "Custom".
class QtColorPicker : public QPushButton
{
    Q_OBJECT

public:
    explicit QtColorPicker(QWidget* parent = nullptr);
    ~QtColorPicker() override;

    // Adds a swatch at the index (-1 or any index past the end appends). A
    // colour already in the grid is not added again.
    void insertColor(const QColor& color, const QString& name, int index = -1);
    int colorCount() const;
    QColor color(int index) const;
    QString colorName(int index) const;

    QColor currentColor() const;

    void setColorDialogEnabled(bool enabled);
    bool colorDialogEnabled() const;

public slots:
    // Makes the colour current (it need not be in the grid); colorChanged is
    // emitted when the current colour changes.
    void setCurrentColor(const QColor& color);

signals:
    void colorChanged(const QColor& color);

private:
    struct Swatch
    {
        QColor color;
        QString name;
    };

    int IndexOf(const QColor& color) const;
    void ShowPopup();
    QFrame* BuildPopup();
    void PickFromPopup(const QColor& color);
    void PickFromColorDialog();
    void UpdateButtonSwatch();

    std::vector<Swatch> m_swatches;
    QColor m_current;
    bool m_colorDialogEnabled = false;
    QPointer<QFrame> m_popup;
};
