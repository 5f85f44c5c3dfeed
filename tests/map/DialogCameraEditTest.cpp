/*
 * Drives the camera edit dialog against a MapCamera record and checks both directions: what the
 * controls show once the dialog is built, and what the record holds after a control is used. Each
 * test builds its own record and dialog and reaches the controls by object name. Slider, radio
 * button and colour changes land in the record at once, so Cancel does not undo them. Save sets
 * the dialog's result and also makes the saved record the template for the next new camera, which
 * is a record with number 0. That template outlives the dialog, so it is cleared before each test.
 */
#include "support/GuiTestSupport.h"

#include "config/LocalText.h"
#include "map/DialogCameraEdit.h"
#include "map/QtColorPicker.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QValidator>
#include <QtTest>

#include <cstdlib>

namespace {

// Ends the whole run through qFatal when no child has this name and type, so callers can use the
// result without a null check. The object names are therefore part of what the tests require of
// the dialog.
template <typename T> T* Child(QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(name);
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Sets the number only and leaves the other fields at the record's defaults. Number 0 makes the
// dialog treat the record as a new camera.
MapCamera Camera(int number)
{
    MapCamera camera;
    camera.OrloNumber = number;
    return camera;
}

// The preview as an image, or a null image when it shows none.
QImage Preview(DialogCameraEdit& dialog)
{
    // A label without a picture yields a null pixmap here, which is passed on as a null image. The
    // fixed ARGB32 format keeps colour channels unmultiplied by alpha, so they can be compared
    // with the record's colour even where the preview is half transparent.
    const QPixmap pixmap = Child<QLabel>(dialog, "labelImage")->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? QImage() : pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Allows a difference of 2 in each channel, because scaling, turning and blending the icon round
// the values. An alpha of 127 matches 128 but not 130.
bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2 && std::abs(qAlpha(a) - qAlpha(b)) <= 2;
}

// Pads to eight hex digits so that a low alpha stays visible in a failure message: 0x00000080
// gives #00000080.
QString Argb(QRgb c)
{
    return QString("#%1").arg(c, 8, 16, QChar('0'));
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class DialogCameraEditTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each table row. Without it, the camera saved by one row would
    // supply the starting values of a later dialog built on Camera(0).
    void init() { DialogCameraEdit::ForgetRememberedCamera(); }

    void WindowTitleSizeAndTabOrder()
    {
        MapCamera camera = Camera(3);
        DialogCameraEdit dialog(&camera);
        QCOMPARE(dialog.objectName(), QString("DialogCameraEdit"));
        QCOMPARE(dialog.windowTitle(), QString("Редактирование камеры"));
        // Not fixed: it opens at 611 x 302, or as large as its texts need
        // in the desktop's font.
        QVERIFY(dialog.width() >= std::max(611, dialog.sizeHint().width()));
        QVERIFY(dialog.height() >= std::max(302, dialog.sizeHint().height()));
        QVERIFY(dialog.maximumWidth() > dialog.width());
        QCOMPARE(Child<QtColorPicker>(dialog, "pushButtonColorPicker")->text(), QString("Цвет"));
        QVERIFY(Child<QtColorPicker>(dialog, "pushButtonColorPicker")->colorDialogEnabled());

        // Tab goes through the controls in the order they are edited.
        const QStringList order = {"editNumber",          "editInfo",
                                   "radioCameraPlain",    "radioCameraPlainCircle",
                                   "sliderCameraAngle",   "pushButtonColorPicker",
                                   "sliderCameraAlpha",   "sliderCameraScale",
                                   "checkBoxShowOnAlarm", "checkBoxShowOnNewAutoPlate",
                                   "buttonSave",          "buttonCancel"};
        QStringList chain;
        QWidget* widget = Child<QWidget>(dialog, "editNumber");
        // The focus chain is a ring, so the walk ends when it is back at editNumber. The size
        // limit stops it after 13 names, one more than expected, so surplus controls fail the
        // comparison below.
        do {
            // The chain also holds widgets that Tab skips, such as labels, and these are left out.
            if (widget->focusPolicy() & Qt::TabFocus)
                chain << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != Child<QWidget>(dialog, "editNumber") && chain.size() <= order.size());
        QCOMPARE(chain, order);
    }

    void ControlsShowTheRecord()
    {
        MapCamera camera = Camera(12);
        // The record keeps its text as local 8-bit bytes, so the test encodes it here and expects
        // the dialog to decode it again.
        camera.Info = ToLocal8Bit("Вход, северная сторона");
        camera.type = 1;
        camera.angle = -135;
        camera.color = 0x123456;
        camera.alpha = 0.455f; // shown as 45, truncated
        camera.scale = 0.75f;  // shown as 7
        camera.ShowOnNewAutoPlate = 1;
        DialogCameraEdit dialog(&camera);

        QCOMPARE(Child<QLineEdit>(dialog, "editNumber")->text(), QString("12"));
        QCOMPARE(Child<QLineEdit>(dialog, "editInfo")->text(), QString("Вход, северная сторона"));
        QVERIFY(!Child<QRadioButton>(dialog, "radioCameraPlain")->isChecked());
        QVERIFY(Child<QRadioButton>(dialog, "radioCameraPlainCircle")->isChecked());
        QCOMPARE(Child<QSlider>(dialog, "sliderCameraAngle")->value(), -135);
        // Both values tell truncation from rounding: 0.455 * 100 is 45.5 and 0.75 * 10 is 7.5,
        // which rounding would show as 46 and 8.
        QCOMPARE(Child<QSlider>(dialog, "sliderCameraAlpha")->value(), 45);
        QCOMPARE(Child<QSlider>(dialog, "sliderCameraScale")->value(), 7);
        QVERIFY(!Child<QCheckBox>(dialog, "checkBoxShowOnAlarm")->isChecked());
        QVERIFY(Child<QCheckBox>(dialog, "checkBoxShowOnNewAutoPlate")->isChecked());

        // The camera's own colour is current and heads the swatches.
        auto* picker = Child<QtColorPicker>(dialog, "pushButtonColorPicker");
        QCOMPARE(picker->currentColor(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(picker->color(0), QColor(0x12, 0x34, 0x56));
        QCOMPARE(picker->colorName(0), QString(" "));
        // The camera's own colour takes index 0, so 14 other swatches follow and the last one has
        // index 14.
        QCOMPARE(picker->colorCount(), 15);
        QCOMPARE(picker->colorName(14), QString("Светло-серый"));

        // Filling the controls wrote nothing back into the record.
        QCOMPARE(camera.alpha, 0.455f);
        // A write-back while the sliders were being filled would have left the truncated 0.45 and
        // 0.7 in the record.
        QCOMPARE(camera.scale, 0.75f);
    }

    void NewCameraStartsFromTheCameraSavedLast()
    {
        // Before any save a new camera shows the record defaults.
        {
            MapCamera fresh = Camera(0);
            DialogCameraEdit dialog(&fresh);
            QVERIFY(Child<QRadioButton>(dialog, "radioCameraPlain")->isChecked());
            QCOMPARE(Child<QSlider>(dialog, "sliderCameraAlpha")->value(), 100);
            QCOMPARE(Child<QSlider>(dialog, "sliderCameraScale")->value(), 3);
            QCOMPARE(Child<QtColorPicker>(dialog, "pushButtonColorPicker")->currentColor(), QColor(0x10CC10));
        }

        MapCamera saved = Camera(7);
        saved.Info = ToLocal8Bit("Склад");
        {
            DialogCameraEdit dialog(&saved);
            // click() acts as a user's click does and emits clicked as well as toggled.
            Child<QRadioButton>(dialog, "radioCameraPlainCircle")->click();
            Child<QSlider>(dialog, "sliderCameraAngle")->setValue(90);
            Child<QSlider>(dialog, "sliderCameraAlpha")->setValue(60);
            Child<QSlider>(dialog, "sliderCameraScale")->setValue(8);
            Child<QtColorPicker>(dialog, "pushButtonColorPicker")->setCurrentColor(QColor(0x20, 0x40, 0x60));
            Child<QCheckBox>(dialog, "checkBoxShowOnAlarm")->click();
            Child<QLineEdit>(dialog, "editInfo")->setText("Склад 2");
            Child<QPushButton>(dialog, "buttonSave")->click();
            // The dialog was never run with exec(), but Save still stores its result code, which
            // can be read while the dialog exists.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(saved.Info, ToLocal8Bit("Склад 2"));

        MapCamera fresh = Camera(0);
        DialogCameraEdit dialog(&fresh);
        // Number 0 is shown as an empty field, not as "0".
        QVERIFY(Child<QLineEdit>(dialog, "editNumber")->text().isEmpty());
        QVERIFY(Child<QLineEdit>(dialog, "editInfo")->text().isEmpty());
        QVERIFY(Child<QRadioButton>(dialog, "radioCameraPlainCircle")->isChecked());
        QCOMPARE(Child<QSlider>(dialog, "sliderCameraAngle")->value(), 90);
        QCOMPARE(Child<QSlider>(dialog, "sliderCameraAlpha")->value(), 60);
        QCOMPARE(Child<QSlider>(dialog, "sliderCameraScale")->value(), 8);
        QCOMPARE(Child<QtColorPicker>(dialog, "pushButtonColorPicker")->currentColor(), QColor(0x20, 0x40, 0x60));
        QVERIFY(Child<QCheckBox>(dialog, "checkBoxShowOnAlarm")->isChecked());
        QVERIFY(!Child<QCheckBox>(dialog, "checkBoxShowOnNewAutoPlate")->isChecked());
        // The record itself took the values, without number or text.
        QCOMPARE(fresh.OrloNumber, 0);
        QVERIFY(fresh.Info.empty());
        // No control was touched here: building the dialog on a new camera already copies the
        // remembered values into the record.
        QCOMPARE(fresh.type, 1u);
        QCOMPARE(fresh.angle, 90);
        QCOMPARE(fresh.color, 0x204060u);
        // The sliders count hundredths for opacity and tenths for size, so 60 becomes 0.6 and 8
        // becomes 0.8.
        QCOMPARE(fresh.alpha, 0.6f);
        QCOMPARE(fresh.scale, 0.8f);
        QCOMPARE(fresh.ShowOnNewAlarm, 1);
    }

    void NumberField_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("validated");

        // Digits only, at most 9999.
        QTest::newRow("camera 12") << 12 << "x3-45"
                                   << "1234" << true;
        // A new camera's field has no validator, so letters get in, but the text stops at five
        // characters and the "d" is dropped. In the row above, typing goes on after "12": "x" and
        // "-" are refused, 3 and 4 give 1234, and 5 would make 12345, which is over 9999.
        QTest::newRow("new camera") << 0 << "ab12cd"
                                    << "ab12c" << false;
    }
    void NumberField()
    {
        QFETCH(int, number);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, validated);

        MapCamera camera = Camera(number);
        DialogCameraEdit dialog(&camera);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = Child<QLineEdit>(dialog, "editNumber");
        QCOMPARE(edit->text(), number > 0 ? QString::number(number) : QString());
        QCOMPARE(edit->validator() != nullptr, validated);

        edit->setFocus();
        // Puts the cursor behind the existing text with nothing selected, so the keys extend "12"
        // instead of replacing it.
        edit->end(false);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
    }

    void SaveNeedsANumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("number");

        QTest::newRow("digits") << "12" << int(QDialog::Accepted) << 12;
        QTest::newRow("letters") << "abc" << int(QDialog::Rejected) << 0;
        // The whole text has to be a number above 0; leading digits are not enough. In the
        // rejected rows the record keeps number 0.
        QTest::newRow("digits then letters") << "12ab" << int(QDialog::Rejected) << 0;
        QTest::newRow("empty") << "" << int(QDialog::Rejected) << 0;
        QTest::newRow("zero") << "0" << int(QDialog::Rejected) << 0;
    }
    void SaveNeedsANumber()
    {
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(int, number);

        MapCamera camera = Camera(0);
        DialogCameraEdit dialog(&camera);
        bool handled = false;
        bool openAfterSave = false;
        // The handler has to be in place before exec(), which blocks until the dialog closes.
        gui_test::HandleNextModal([&](QWidget* modal) {
            handled = modal == &dialog;
            Child<QLineEdit>(dialog, "editNumber")->setText(text);
            Child<QPushButton>(dialog, "buttonSave")->click();
            openAfterSave = dialog.isVisible();
            // A refused save leaves the dialog open, so the handler has to cancel it or exec()
            // would not return.
            if (openAfterSave)
                Child<QPushButton>(dialog, "buttonCancel")->click();
        });

        QCOMPARE(dialog.exec(), result);
        QVERIFY(handled);
        QCOMPARE(openAfterSave, result == QDialog::Rejected);
        QCOMPARE(camera.OrloNumber, number);
    }

    void CancelKeepsTheNextNewCameraUnchanged()
    {
        MapCamera camera = Camera(4);
        DialogCameraEdit dialog(&camera);
        gui_test::HandleNextModal([&](QWidget*) {
            Child<QSlider>(dialog, "sliderCameraAngle")->setValue(33);
            Child<QPushButton>(dialog, "buttonCancel")->click();
        });
        // 0 is QDialog::Rejected.
        QCOMPARE(dialog.exec(), 0);
        // The edit reached the record, which the caller throws away...
        QCOMPARE(camera.angle, 33);
        // ...and was not remembered for the next new camera.
        MapCamera fresh = Camera(0);
        DialogCameraEdit next(&fresh);
        QCOMPARE(fresh.angle, 0);
    }

    void SlidersWriteTheRecord_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("angle");

        // The record starts at alpha 0.5, scale 0.5, angle 10.
        QTest::newRow("opacity at its minimum") << "sliderCameraAlpha" << 20 << 0.2 << 0.5 << 10;
        // The two fields a row does not change repeat their starting values, so a slider that
        // writes to the wrong field fails the row.
        QTest::newRow("opacity at its maximum") << "sliderCameraAlpha" << 100 << 1.0 << 0.5 << 10;
        QTest::newRow("size at its minimum") << "sliderCameraScale" << 2 << 0.5 << 0.2 << 10;
        QTest::newRow("size at its maximum") << "sliderCameraScale" << 10 << 0.5 << 1.0 << 10;
        QTest::newRow("angle") << "sliderCameraAngle" << -180 << 0.5 << 0.5 << -180;
        // Values outside the slider's range are held to it.
        QTest::newRow("size below its range") << "sliderCameraScale" << 1 << 0.5 << 0.2 << 10;
    }
    void SlidersWriteTheRecord()
    {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(double, alpha);
        QFETCH(double, scale);
        QFETCH(int, angle);

        MapCamera camera = Camera(3);
        camera.alpha = 0.5f;
        camera.scale = 0.5f;
        camera.angle = 10;
        DialogCameraEdit dialog(&camera);
        // QSlider reports only real changes, so a row's value has to differ from the starting
        // position of 50, 5 or 10. A size of 1 is first raised to 2, which still differs from 5
        // and is stored as 0.2.
        Child<QSlider>(dialog, slider.toLatin1().constData())->setValue(value);

        // The table holds doubles; the cast gives the same nearest float that the record holds.
        QCOMPARE(camera.alpha, float(alpha));
        QCOMPARE(camera.scale, float(scale));
        QCOMPARE(camera.angle, angle);
    }

    void PickedColourIsStoredWithoutItsAlpha()
    {
        MapCamera camera = Camera(3);
        DialogCameraEdit dialog(&camera);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* picker = Child<QtColorPicker>(dialog, "pushButtonColorPicker");
        // An alpha of 128 shows whether the colour's own transparency leaks into the record, where
        // the top byte has to stay 0.
        picker->insertColor(QColor(0x0A, 0x14, 0x1E, 128), "Полупрозрачный");

        QTest::mouseClick(picker, Qt::LeftButton);
        QAbstractButton* swatch = gui_test::ButtonOfActivePopup("Полупрозрачный");
        QVERIFY(swatch);
        swatch->click();
        QCOMPARE(camera.color, 0x000A141Eu);

        // The popup is opened afresh and the swatch looked up again, as the earlier pointer
        // belongs to the first choice.
        QTest::mouseClick(picker, Qt::LeftButton);
        swatch = gui_test::ButtonOfActivePopup("Темно-синий");
        QVERIFY(swatch);
        swatch->click();
        // An opaque QColor has 0xFF in its top byte, so this one also has to lose its alpha:
        // 0xFF000080 becomes 0x00000080.
        QCOMPARE(camera.color, 0x00000080u);
    }

    void PreviewIsTheIconTintedWithTheRecordColour_data()
    {
        QTest::addColumn<unsigned>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<unsigned>("color");
        QTest::addColumn<float>("alpha");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("angle");

        // The row names count types from 1, while the record stores 0 for the plain icon and 1 for
        // the one with the circle.
        QTest::newRow("type 1, opaque, half size")
            << 0u << ":/Loktara/icons/cam_p.png" << 0x3366CCu << 1.0f << 0.5f << 0;
        QTest::newRow("type 2, half opacity, turned")
            << 1u << ":/Loktara/icons/cam_pc.png" << 0xCC8800u << 0.5f << 1.0f << 45;
    }
    void PreviewIsTheIconTintedWithTheRecordColour()
    {
        QFETCH(unsigned, type);
        QFETCH(QString, icon);
        QFETCH(unsigned, color);
        QFETCH(float, alpha);
        QFETCH(float, scale);
        QFETCH(int, angle);

        const QImage source(icon);
        QVERIFY(!source.isNull());
        // The test reads the icon's centre, which must be opaque in the icon.
        QCOMPARE(qAlpha(source.pixel(source.rect().center())), 255);

        MapCamera camera = Camera(3);
        camera.type = type;
        camera.color = color;
        camera.alpha = alpha;
        camera.scale = scale;
        camera.angle = angle;
        DialogCameraEdit dialog(&camera);

        QImage preview = Preview(dialog);
        QVERIFY(!preview.isNull());
        if (angle == 0)
            QCOMPARE(preview.size(), source.size() * scale);
        else
            QVERIFY(preview.width() > source.width() * scale); // a turned square needs more room
        // The record's opacity becomes the alpha of the tinted pixel, truncated: 0.5 * 255 is
        // 127.5 and gives 127. The second row thus expects #7fcc8800 at the centre.
        const QRgb expected = qRgba(qRed(color), qGreen(color), qBlue(color), int(alpha * 255));
        const QRgb centre = preview.pixel(preview.rect().center());
        QVERIFY2(Near(centre, expected), qPrintable(Argb(centre) + " instead of " + Argb(expected)));
        // Transparent parts of the icon stay transparent.
        QCOMPARE(qAlpha(preview.pixel(0, 0)), 0);

        // The preview follows the controls.
        Child<QSlider>(dialog, "sliderCameraAlpha")->setValue(20);
        preview = Preview(dialog);
        // A slider value of 20 is an opacity of 0.2, and 0.2 * 255 is 51.
        QVERIFY(std::abs(qAlpha(preview.pixel(preview.rect().center())) - 51) <= 2);
    }

    void UnknownTypeUntilARadioButtonIsChosen()
    {
        MapCamera camera = Camera(3);
        // Only 0 and 1 have a radio button and an icon. With 2 the dialog still opens, but with
        // neither button checked and no preview.
        camera.type = 2;
        DialogCameraEdit dialog(&camera);
        QVERIFY(!Child<QRadioButton>(dialog, "radioCameraPlain")->isChecked());
        QVERIFY(!Child<QRadioButton>(dialog, "radioCameraPlainCircle")->isChecked());
        QVERIFY(Preview(dialog).isNull());

        Child<QRadioButton>(dialog, "radioCameraPlainCircle")->click();
        QCOMPARE(camera.type, 1u);
        const QImage circle = Preview(dialog);
        QVERIFY(!circle.isNull());
        Child<QRadioButton>(dialog, "radioCameraPlain")->click();
        QCOMPARE(camera.type, 0u);
        // Compares pixels, so this shows that the icon was swapped and not just the type.
        QVERIFY(Preview(dialog) != circle);
    }
};

// Supplies main(), which creates the application object that widgets need and runs the tests. The
// .moc file has to be included after it because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_MAIN(DialogCameraEditTest)
#include "DialogCameraEditTest.moc"
