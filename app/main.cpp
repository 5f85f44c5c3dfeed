#include "app/Controller.h"
#include "app/Loktara.h"
#include "app/Startup.h"
#include "platform/DebugOutput.h"
#include "platform/QuitOnSignal.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>

namespace {

// The command line read before QApplication, so that --help, --version and
// a wrong option need no display.
startup::CommandLine ReadCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return startup::ParseCommandLine(arguments);
}

} // namespace

int main(int argc, char** argv)
{
    const startup::CommandLine options = ReadCommandLine(argc, argv);
    switch (options.action) {
    case startup::CommandLine::Action::Help:
        std::fputs(startup::HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    case startup::CommandLine::Action::Version:
        std::fputs(startup::VersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case startup::CommandLine::Action::Error:
        std::fprintf(stderr, "loktara: %s\nTry 'loktara --help' for more information.\n",
                     options.error.toLocal8Bit().constData());
        return 2;
    case startup::CommandLine::Action::Run: break;
    }

    platform::ConfigureDebugOutput();
    QApplication app(argc, argv);
    app.setApplicationName("loktara");
    app.setDesktopFileName("loktara");
    // The texts are written in Russian; another language comes from its
    // translation file. Without one the program still works, in Russian.
    const QString language = startup::ChooseLanguage(options.language, QLocale::system());
    QString tried;
    const std::unique_ptr<QTranslator> translation =
        startup::LoadTranslation(language, startup::TranslationFolders(QCoreApplication::applicationDirPath()), &tried);
    if (translation)
        QCoreApplication::installTranslator(translation.get());
    // Missing, the program's own translation is named to the user once the
    // window is up; Qt's own (its buttons' texts) only in the debug output.
    const QString missingTranslation = startup::MissingTranslationText(language, translation != nullptr, tried);
    if (!missingTranslation.isEmpty())
        qWarning().noquote() << "loktara: no translation for" << language << "in" << tried
                             << "- the windows stay in Russian";
    const std::unique_ptr<QTranslator> qtTranslation = startup::LoadQtTranslation(language);
    if (qtTranslation)
        QCoreApplication::installTranslator(qtTranslation.get());
    else if (language != QLatin1String("ru"))
        qWarning().noquote() << "loktara: Qt's own translation for" << language
                             << "is not installed - its standard buttons stay in English";

    const startup::DataLocation location = startup::ChooseDataLocation(
        startup::ReadLocationInputs(QCoreApplication::applicationDirPath(), options.dataDir));
    // Two programs on one settings.xml would each write their own state at
    // exit and lose the other's changes: the lock is held until the end.
    startup::InstanceLock lock(location.lockFile);
    QString failedFolder;
    if (!startup::MakeDataFolders(location, &failedFolder)) {
        QMessageBox::warning(nullptr, "Loktara",
                             QCoreApplication::translate(
                                 "main", "Не удалось создать папку:\n%1\n\nНастройки и карты не будут сохранены.")
                                 .arg(failedFolder));
    } else {
        switch (lock.TryLock()) {
        case startup::InstanceLock::Result::Locked: break;
        case startup::InstanceLock::Result::HeldByAnother:
            QMessageBox::warning(nullptr, "Loktara",
                                 QCoreApplication::translate("main", "Программа уже запущена с этой установкой:\n%1\n\n"
                                                                     "Вторая копия закрывается.")
                                     .arg(location.settingsFile));
            return 1;
        case startup::InstanceLock::Result::Failed:
            QMessageBox::warning(nullptr, "Loktara",
                                 QCoreApplication::translate(
                                     "main", "Нет доступа к папке установки:\n%1\n\nНастройки могут быть не сохранены.")
                                     .arg(QFileInfo(location.lockFile).absolutePath()));
            break;
        }
    }

    Loktara window(nullptr, Qt::WindowFlags());
    controller::Controller controller(&window, window.View(), location);
    // A termination request (service stop, logout) ends the program the same
    // way "Выход" does, so the configuration is still written.
    platform::QuitOnSignal quit;
    window.showMaximized();
    if (!missingTranslation.isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Warning, "Loktara", missingTranslation, QMessageBox::Ok, &window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    return app.exec();
}
