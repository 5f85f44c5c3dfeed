#pragma once

// The camera window's form: its objects, texts and properties.

#include "video/WidgetCamWindow.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>

// A label for a date and time as the window prints them: it asks for the
// room of the widest such text whatever it shows, so that the dates coming
// and going (live, archive) never change the window's size.
class DateLabel : public QLabel
{
public:
    explicit DateLabel(QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int DateWidth() const;
};

// A push button that, narrower than its text, shows the text's beginning
// with an ellipsis rather than its middle (text() stays whole).
class ElidingButton : public QPushButton
{
public:
    explicit ElidingButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class Ui_DialogCameraView
{
public:
    QVBoxLayout* verticalLayout_2;
    WidgetCamWindow* widgetVideo;
    QPushButton* pushButtonAcknowledgeAlarm;
    QPushButton* pushButtonToggleControls;
    QGroupBox* groupBoxControlsTop;
    QHBoxLayout* horizontalLayout_3;
    QPushButton* pushButton_MirrorH;
    QPushButton* pushButton_MirrorV;
    QPushButton* pushButton_Rotate;
    QPushButton* pushButtonSnapshot;
    // Shown in the archive only.
    QPushButton* pushButtonExportClip;
    QPushButton* buttonTelemetry;
    QGroupBox* groupBoxControlsBottom;
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_4;
    QHBoxLayout* horizontalLayout;
    QLabel* labelArchiveFrom;
    QLabel* labelCurrent;
    QLabel* labelArchiveTo;
    QHBoxLayout* horizontalLayout_2;
    QSlider* sliderArchivePos;
    QPushButton* buttonArchiveSwitch;
    QPushButton* buttonArchiveBackward;
    QPushButton* buttonArchivePause;
    QPushButton* buttonArchiveForward;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog*);

private:
    static QPushButton* SmallButton(QWidget* parent, const char* name, const QFont& font, bool checkable);
    static QLabel* MakeDateLabel(QWidget* parent, const char* name);
};
