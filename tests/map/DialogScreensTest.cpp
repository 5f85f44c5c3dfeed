// The camera, map and settings dialogs as they come up on a Debian desktop
// (a virtual X server at 96 dpi with openbox, the fonts of fonts-dejavu-core):
// every text has the room it asks for. Each dialog is saved as a picture
// under the build tree (LOKTARA_SCREENS_DIR) for a look.

#include "support/Records.h"

#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "map/DialogAppSettings.h"
#include "map/DialogCameraEdit.h"
#include "map/DialogMapEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using test_support::Server;

namespace {

enum class Dialog
{
    Camera,
    Map,
    Settings,
    ServerList,
};

// The texts of a dialog that do not get the room their size hint asks
// for, one line each.
QStringList CutTexts(const QWidget& dialog)
{
    QStringList cut;
    for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&dialog))
            continue;
        QSize wanted;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (!label->pixmap(Qt::ReturnByValue).isNull())
                continue; // a picture, not a text
            text = label->text();
            wanted = label->sizeHint();
            if (label->wordWrap())
                wanted = QSize(0, label->heightForWidth(label->width()));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
            wanted = button->sizeHint();
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            // A group box asks at least for the width of its title.
            text = group->title();
            wanted = QSize(group->minimumSizeHint().width(), 0);
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        if (wanted.width() > widget->width() || wanted.height() > widget->height())
            cut << QStringLiteral("%1 \"%2\": %3x%4 given, %5x%6 asked")
                       .arg(widget->objectName(), text)
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(wanted.width())
                       .arg(wanted.height());
    }
    return cut;
}

GeneralSettings Settings()
{
    GeneralSettings s;
    s.Width = 400;
    s.Height = 300;
    s.Servers = {Server("192.168.100.200", 5001, "alpha"), Server("video-server.warehouse.local", 65000, "beta")};
    return s;
}

} // namespace

Q_DECLARE_METATYPE(Dialog)

class DialogScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QVERIFY2(QFontInfo(QFont("DejaVu Sans")).family() == QLatin1String("DejaVu Sans"),
                 "DejaVu Sans is missing (fonts-dejavu-core)");
        QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
        QVERIFY(QDir().mkpath(LOKTARA_SCREENS_DIR));
        m_desktopFont = QApplication::font();
    }

    void init()
    {
        m_camera = test_support::Camera(12, 0, 0);
        m_camera.Info = "Главный вход, северная сторона";
        m_map = MapRecord();
        m_map.Name = "Склад, второй этаж";
        m_map.Path = "warehouse-2.png";
        m_map.Source = SourceImageFile;
        m_settings = Settings();
    }

    void cleanup() { QApplication::setFont(m_desktopFont); }

    void TextsHaveTheirRoom_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QFont>("font");
        // The font the dialogs get is the desktop's (the program's font; a
        // dialog does not take its owner's): the one this display gives,
        // "Verdana" 10 points as the main window asks (it falls back to
        // DejaVu Sans), and a larger one.
        const QList<QPair<QString, QFont>> fonts = {
            {"desktop", m_desktopFont},
            {"verdana-10", QFont("Verdana", 10)},
            {"dejavu-12", QFont("DejaVu Sans", 12)},
        };
        const QList<QPair<QString, Dialog>> dialogs = {
            {"camera", Dialog::Camera},
            {"map", Dialog::Map},
            {"settings", Dialog::Settings},
            {"server-list", Dialog::ServerList},
        };
        for (const auto& dialog : dialogs)
            for (const auto& font : fonts)
                QTest::newRow(qPrintable(dialog.first + "-" + font.first)) << dialog.second << font.second;
    }
    void TextsHaveTheirRoom()
    {
        QFETCH(Dialog, dialog);
        QFETCH(QFont, font);
        QApplication::setFont(font);
        const std::unique_ptr<QDialog> shown = Make(dialog);
        if (QFontInfo(shown->font()).family() != QLatin1String("DejaVu Sans"))
            QSKIP(qPrintable(QFontInfo(shown->font()).family() + " stands for the font here, not DejaVu Sans"));
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

        const QString picture = QStringLiteral(LOKTARA_SCREENS_DIR "/%1.png").arg(QTest::currentDataTag());
        QVERIFY(shown->grab().save(picture));
        const QStringList cut = CutTexts(*shown);
        QVERIFY2(cut.isEmpty(), qPrintable(picture + ":\n" + cut.join('\n')));
        // The whole dialog fits the screen it is shown on.
        QVERIFY(shown->frameGeometry().width() <= shown->screen()->availableGeometry().width());
        QVERIFY(shown->frameGeometry().height() <= shown->screen()->availableGeometry().height());
    }

    // Where the texts need less, a dialog opens at its usual size.
    void OpensAtItsUsualSizeWhenTheTextsFit_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<QSize>("size");
        QTest::newRow("camera") << Dialog::Camera << QSize(611, 302);
        QTest::newRow("map") << Dialog::Map << QSize(536, 610);
        // The program's settings with the journal's column beside them.
        QTest::newRow("settings") << Dialog::Settings << QSize(429 + 351, 732);
    }
    void OpensAtItsUsualSizeWhenTheTextsFit()
    {
        QFETCH(Dialog, dialog);
        QFETCH(QSize, size);
        QApplication::setFont(QFont("DejaVu Sans", 6));
        const auto shown = Make(dialog);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QCOMPARE(shown->size(), size);
        QVERIFY(CutTexts(*shown).isEmpty());
    }

private:
    std::unique_ptr<QDialog> Make(Dialog dialog)
    {
        switch (dialog) {
        case Dialog::Camera: return std::make_unique<DialogCameraEdit>(&m_camera, &m_owner);
        case Dialog::Map:
            return std::make_unique<DialogMapEdit>(m_map, m_settings, "/nonexistent/maps/", false, &m_owner);
        case Dialog::Settings: {
            // As the program shows it: with the station's key and its fingerprint.
            auto settings = std::make_unique<DialogAppSettings>(m_settings, DialogAppSettings::ModeFull, &m_owner);
            settings->SetSigningKey("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", QString());
            return settings;
        }
        case Dialog::ServerList:
            return std::make_unique<DialogAppSettings>(m_settings, DialogAppSettings::ModeServerList, &m_owner);
        }
        return nullptr;
    }

    QFont m_desktopFont;
    QWidget m_owner; // stands for the main window
    MapCamera m_camera;
    MapRecord m_map;
    GeneralSettings m_settings;
};

QTEST_MAIN(DialogScreensTest)
#include "DialogScreensTest.moc"
