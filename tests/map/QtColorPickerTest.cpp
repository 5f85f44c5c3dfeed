/*
 * Drives a QtColorPicker with clicks and keys and checks its list of colours, its popup of
 * swatches and its colour dialog entry. init gives each test a shown picker with red, green and
 * blue as A, B and C, and cleanup closes a popup that is still open. Tests open the popup by a
 * click on the picker and then reach it as the application's active popup widget. A spy on
 * colorChanged shows that only a real change of the current colour is reported.
 */
#include "support/GuiTestSupport.h"

#include "map/QtColorPicker.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

QStringList Names(const QtColorPicker& picker)
{
    QStringList names;
    for (int i = 0; i < picker.colorCount(); ++i)
        names << picker.colorName(i);
    return names;
}

// The popup's swatches in reading order (row by row), with the grid's size.
struct PopupGrid
{
    QStringList toolTips;
    int rows = 0;
    int columns = 0;
};

// Reads the layout of the popup that is open now. With no popup, or one without a grid layout, the
// result stays empty with 0 rows, and the caller's comparison fails.
PopupGrid ReadPopupGrid()
{
    PopupGrid grid;
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return grid;
    auto* layout = qobject_cast<QGridLayout*>(popup->layout());
    if (!layout)
        return grid;
    // The map is sorted by (row, column), so values() gives reading order whatever order
    // findChildren returns: (0, 2) comes before (1, 0).
    QMap<QPair<int, int>, QString> cells;
    for (QToolButton* swatch : popup->findChildren<QToolButton*>()) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        layout->getItemPosition(layout->indexOf(swatch), &row, &column, &rowSpan, &columnSpan);
        cells.insert(qMakePair(row, column), swatch->toolTip());
        grid.rows = std::max(grid.rows, row + 1);
        grid.columns = std::max(grid.columns, column + 1);
    }
    grid.toolTips = cells.values();
    return grid;
}

} // namespace

class QtColorPickerTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_picker = std::make_unique<QtColorPicker>();
        m_picker->setText("Цвет");
        m_picker->insertColor(Qt::red, "A");
        m_picker->insertColor(Qt::green, "B");
        m_picker->insertColor(Qt::blue, "C");
        m_picker->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_picker.get()));
    }
    void cleanup()
    {
        // A test that fails halfway returns early and can leave its popup open, where it could be
        // taken for the next test's popup.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        m_picker.reset();
    }

    void InsertColorPlacesTheSwatch_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("names");

        const QColor fresh(1, 2, 3);
        QTest::newRow("-1 appends") << fresh << -1 << QStringList{"A", "B", "C", "New"};
        QTest::newRow("at the front") << fresh << 0 << QStringList{"New", "A", "B", "C"};
        QTest::newRow("in the middle") << fresh << 2 << QStringList{"A", "B", "New", "C"};
        QTest::newRow("past the end appends") << fresh << 9 << QStringList{"A", "B", "C", "New"};
        // The same colour given by its components is the same swatch.
        QTest::newRow("colour already there") << QColor(0, 255, 0) << 0 << QStringList{"A", "B", "C"};
    }
    void InsertColorPlacesTheSwatch()
    {
        QFETCH(QColor, color);
        QFETCH(int, index);
        QFETCH(QStringList, names);

        m_picker->insertColor(color, "New", index);

        QCOMPARE(Names(*m_picker), names);
        // No New in the expected list means the insert was to be ignored; indexOf then gives -1
        // and the colour check is skipped.
        const int at = names.indexOf("New");
        if (at >= 0)
            QCOMPARE(m_picker->color(at), color);
        // B must stay green in every case, also when the same green is inserted again under
        // another name.
        QCOMPARE(m_picker->color(names.indexOf("B")), QColor(Qt::green));
    }

    void PopupGridIsRoughlySquare_data()
    {
        QTest::addColumn<int>("count");
        // The counts lie on and around the squares 1, 4 and 16, where a row or a column is added.
        for (int count : {1, 2, 4, 5, 15, 16, 17})
            QTest::addRow("%d swatches", count) << count;
    }
    void PopupGridIsRoughlySquare()
    {
        QFETCH(int, count);
        QtColorPicker picker;
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QString("colour %1").arg(i);
            // Each swatch needs its own colour, since a colour already there is not added twice.
            // With 17 swatches the hues are 0, 21, 42 and so on up to 337.
            picker.insertColor(QColor::fromHsv(i * 359 / count, 200, 200), names.last());
        }
        picker.show();
        QTest::mouseClick(&picker, Qt::LeftButton);

        const PopupGrid grid = ReadPopupGrid();
        QCOMPARE(grid.toolTips, names);
        // The grid may be square or one column wider: 5 swatches fit in 2 x 3 and 17 in 4 x 5,
        // while 1 x 5 fails for its difference of 4.
        QVERIFY2(grid.rows * grid.columns >= count && grid.rows <= grid.columns && grid.columns - grid.rows <= 1,
                 qPrintable(QString("%1 x %2").arg(grid.rows).arg(grid.columns)));
        // Without the colour dialog there is no entry for it.
        QVERIFY(!gui_test::ButtonOfActivePopup("Другой…"));
    }

    void PickingASwatchMakesItCurrent()
    {
        QSignalSpy changed(m_picker.get(), &QtColorPicker::colorChanged);
        QTest::mouseClick(m_picker.get(), Qt::LeftButton);
        QAbstractButton* swatch = gui_test::ButtonOfActivePopup("B");
        QVERIFY(swatch);
        swatch->click();

        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(m_picker->currentColor(), QColor(Qt::green));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(Qt::green));

        // The popup marks the current colour; picking it again changes nothing.
        QTest::mouseClick(m_picker.get(), Qt::LeftButton);
        swatch = gui_test::ButtonOfActivePopup("B");
        QVERIFY(swatch);
        QVERIFY(swatch->isChecked());
        QVERIFY(!gui_test::ButtonOfActivePopup("A")->isChecked());
        swatch->click();
        QCOMPARE(changed.count(), 1);
    }

    void SetCurrentColorTakesAnyColour()
    {
        QSignalSpy changed(m_picker.get(), &QtColorPicker::colorChanged);
        const QColor outside(12, 34, 56);
        m_picker->setCurrentColor(outside);
        QCOMPARE(m_picker->currentColor(), outside);
        // A colour outside the swatches becomes current without being added to them.
        QCOMPARE(m_picker->colorCount(), 3);
        QCOMPARE(changed.count(), 1);
        m_picker->setCurrentColor(outside);
        // Neither the same colour again nor an invalid QColor changes the current colour or sends
        // a signal.
        m_picker->setCurrentColor(QColor());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_picker->currentColor(), outside);
    }

    void EscapeClosesThePopupWithoutPicking()
    {
        m_picker->setCurrentColor(Qt::red);
        // The spy starts after red is set, so that change is not counted.
        QSignalSpy changed(m_picker.get(), &QtColorPicker::colorChanged);
        QTest::mouseClick(m_picker.get(), Qt::LeftButton);
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key_Escape);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_picker->currentColor(), QColor(Qt::red));
    }

    void ColorDialogEntry_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QColor>("chosen");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QColor>("current");

        const QColor fresh(17, 34, 51);
        QTest::newRow("new colour") << true << fresh << QStringList{"A", "B", "C", "Custom"} << fresh;
        QTest::newRow("colour already there")
            << true << QColor(Qt::blue) << QStringList{"A", "B", "C"} << QColor(Qt::blue);
        QTest::newRow("cancelled") << false << fresh << QStringList{"A", "B", "C"} << QColor(Qt::red);
    }
    void ColorDialogEntry()
    {
        QFETCH(bool, accept);
        QFETCH(QColor, chosen);
        QFETCH(QStringList, names);
        QFETCH(QColor, current);

        m_picker->setColorDialogEnabled(true);
        m_picker->setCurrentColor(Qt::red);
        QSignalSpy changed(m_picker.get(), &QtColorPicker::colorChanged);
        bool dialogSeen = false;
        // Registered before the click that leads to the dialog. A modal that is not the colour
        // dialog is closed, so the run does not hang, and dialogSeen stays false and fails the
        // test.
        gui_test::HandleNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            dialogSeen = true;
            dialog->setCurrentColor(chosen);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });

        QTest::mouseClick(m_picker.get(), Qt::LeftButton);
        QAbstractButton* more = gui_test::ButtonOfActivePopup("Другой…");
        QVERIFY(more);
        more->click();
        QVERIFY(!QApplication::activePopupWidget());
        // The dialog may come up only after click() has returned, so the check runs the event loop
        // until it was seen.
        QTRY_VERIFY(dialogSeen);

        QCOMPARE(Names(*m_picker), names);
        QCOMPARE(m_picker->currentColor(), current);
        // The picker starts at red, so only the cancelled case, which ends at red, expects no
        // signal.
        QCOMPARE(changed.count(), current == QColor(Qt::red) ? 0 : 1);
    }

private:
    std::unique_ptr<QtColorPicker> m_picker;
};

QTEST_MAIN(QtColorPickerTest)
#include "QtColorPickerTest.moc"
