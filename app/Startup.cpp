/*
 * Works out what the program needs before its window exists. The folder from ParseCommandLine goes
 * into ReadLocationInputs, which gathers facts from the environment and the file system;
 * ChooseDataLocation turns them into paths, MakeDataFolders creates the folders, and InstanceLock
 * then claims the installation. The folders have to exist before TryLock, because the lock file
 * lies in the settings folder. The language functions are a separate chain: a language is chosen,
 * its translation is searched for in a list of folders, and the paths tried end up in the message
 * for the user.
 */
#include "Startup.h"

#include "platform/DynamicLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QProcessEnvironment>
#include <QTranslator>

namespace startup {

namespace {

constexpr const char* kSettingsFileName = "settings.xml";
constexpr const char* kLockFileName = ".loktara.lock";
constexpr const char* kClientLibrary = "OrloDll.dll";

QString WithoutTrailingSlash(QString path)
{
    // A lone "/" is kept, since cutting it would leave an empty path.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are to be ignored), else the default under the home folder.
QString XdgFolder(const QString& variable, const QString& home, const char* fallback)
{
    // With "/srv/conf/" the result is "/srv/conf"; with "conf" or nothing, and a home of
    // /home/user, it is "/home/user/.config" for the settings.
    if (!variable.isEmpty() && QDir::isAbsolutePath(variable))
        return WithoutTrailingSlash(variable);
    return WithoutTrailingSlash(home) + "/" + fallback;
}

// Options of Qt's own that take a value, as QApplication reads them.
bool QtOptionWithValue(const QString& name)
{
    // Built once, at the first call. The names carry no dashes because ParseCommandLine removes
    // them before asking.
    static const QStringList names =
        QStringLiteral("platform platformpluginpath platformtheme plugin qwindowgeometry qwindowicon qwindowtitle "
                       "session style stylesheet display geometry title name visual ncols fn font bg background fg "
                       "foreground btn button im inputstyle")
            .split(' ');
    return names.contains(name);
}

bool QtFlag(const QString& name)
{
    static const QStringList names =
        QStringLiteral("reverse widgetcount dograb nograb sync cmap testability").split(' ');
    // The debugger option carries its value after the equals sign, so it is matched by its
    // beginning.
    return names.contains(name) || name.startsWith("qmljsdebugger=");
}

} // namespace

DataLocation DataLocation::InFolder(const QString& folder)
{
    // Trailing slashes are dropped before the names are added: both "/opt/site" and "/opt/site/"
    // give "/opt/site/settings.xml", "/opt/site/maps/" and "/opt/site/.loktara.lock".
    const QString base = WithoutTrailingSlash(folder);
    return DataLocation{base + "/" + kSettingsFileName, base + "/maps/", base + "/" + kLockFileName};
}

DataLocation ChooseDataLocation(const LocationInputs& inputs)
{
    // A relative folder is resolved against the current directory now, so a later change of
    // directory does not move the installation.
    if (!inputs.dataDirOption.isEmpty())
        return DataLocation::InFolder(QDir(inputs.dataDirOption).absolutePath());
    // Both conditions are needed: a writable folder without installation files, or an installation
    // that cannot be written to, falls through to the user's folders.
    if (inputs.programDirectoryWritable && inputs.programDirectoryIsInstallation)
        return DataLocation::InFolder(inputs.programDirectory);
    const QString config = XdgFolder(inputs.xdgConfigHome, inputs.home, ".config") + "/loktara";
    const QString data = XdgFolder(inputs.xdgDataHome, inputs.home, ".local/share") + "/loktara";
    // The lock goes with the settings and not with the maps, as the two may have different base
    // folders here.
    return DataLocation{config + "/" + kSettingsFileName, data + "/maps/", config + "/" + kLockFileName};
}

LocationInputs ReadLocationInputs(const QString& programDirectory, const QString& dataDirOption)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    LocationInputs inputs;
    inputs.programDirectory = programDirectory;
    inputs.programDirectoryWritable = QFileInfo(programDirectory).isWritable();
    // The library's name is turned into the one this platform uses, so that the check below looks
    // for the file that would really be there.
    const QString library = QString::fromStdString(platform::LibraryFileName(kClientLibrary));
    inputs.programDirectoryIsInstallation = QFileInfo::exists(programDirectory + "/" + library) ||
                                            QFileInfo::exists(programDirectory + "/" + kSettingsFileName);
    inputs.dataDirOption = dataDirOption;
    inputs.xdgConfigHome = env.value("XDG_CONFIG_HOME");
    inputs.xdgDataHome = env.value("XDG_DATA_HOME");
    // The Qt home folder is used only when HOME is not set at all; a HOME that is set but empty is
    // taken as it is.
    inputs.home = env.value("HOME", QDir::homePath());
    return inputs;
}

bool MakeDataFolders(const DataLocation& location, QString* failedFolder)
{
    for (const QString& folder : {QFileInfo(location.settingsFile).absolutePath(), location.mapsDirectory}) {
        // mkpath also succeeds when the folder already exists, so this can run at every start. The
        // first failure ends the loop, and folders made before it stay.
        if (!QDir().mkpath(folder)) {
            if (failedFolder)
                *failedFolder = folder;
            return false;
        }
    }
    return true;
}

// Goes through the arguments once, from left to right, and stops at the first help or version
// request or the first error; what follows is not looked at. Thus "--help --bad" shows the help,
// while "--bad --help" is an error. When an option is repeated, the last value wins. The action
// stays Run if nothing stops the loop.
CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    // Returns a copy of the result, so that each error can be reported and left with in one
    // statement.
    auto fail = [&result](const QString& text) {
        result.action = CommandLine::Action::Error;
        result.error = text;
        return result;
    };
    // Starts at 1, as the first argument is the program's own name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == "-h" || arg == "--help") {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (arg == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        }
        if (arg == "--data-dir" || arg.startsWith("--data-dir=")) {
            const bool inline_ = arg.startsWith("--data-dir=");
            if (!inline_ && i + 1 >= arguments.size())
                return fail("option --data-dir needs a folder");
            // sizeof counts the closing zero, hence the minus one: "--data-dir=" is 11 characters
            // long and sizeof gives 12. So "--data-dir=/srv/a" yields "/srv/a". In the two-word
            // form ++i consumes the value, which would otherwise be read as an argument of its
            // own.
            result.dataDir = inline_ ? arg.mid(int(sizeof "--data-dir=") - 1) : arguments[++i];
            // Catches "--data-dir=" with nothing after it as well as an empty second word.
            // Otherwise the empty text would look like an option that was never given.
            if (result.dataDir.isEmpty())
                return fail("option --data-dir needs a folder");
            continue;
        }
        if (arg == "--lang" || arg.startsWith("--lang=")) {
            const bool inline_ = arg.startsWith("--lang=");
            if (!inline_ && i + 1 >= arguments.size())
                return fail("option --lang needs a language: ru or en");
            result.language = inline_ ? arg.mid(int(sizeof "--lang=") - 1) : arguments[++i];
            // Later steps build a file name from the language, so only the two known values get
            // through, in lower case.
            if (result.language != "ru" && result.language != "en")
                return fail(QString("option --lang takes ru or en, not '%1'").arg(result.language));
            continue;
        }
        // Positional arguments are not accepted, and a bare "-" or "--" has no option name to
        // check.
        if (!arg.startsWith('-') || arg == "-" || arg == "--")
            return fail(QString("unexpected argument '%1'").arg(arg));
        // Qt reads its options with one dash or two.
        const QString name = arg.mid(arg.startsWith("--") ? 2 : 1);
        if (QtOptionWithValue(name)) {
            if (i + 1 >= arguments.size())
                return fail(QString("option %1 needs a value").arg(arg));
            // The value is skipped unseen, so it may begin with a dash without being reported as
            // an unknown option.
            ++i;
            continue;
        }
        // Reached by names that are not plain value options. The part before the equals sign is
        // checked, so "-platform=offscreen" is accepted with its value attached and no further
        // argument is skipped.
        if (QtOptionWithValue(name.section('=', 0, 0)) || QtFlag(name))
            continue;
        return fail(QString("unknown option '%1'").arg(arg));
    }
    return result;
}

QString HelpText()
{
    return QStringLiteral("usage: loktara [--data-dir DIR] [--lang ru|en] [Qt options such as -platform NAME]\n"
                          "\n"
                          "Shows the site maps of an installation of OrloCenter video servers, with\n"
                          "the cameras' states, live and archive video windows and event pop-ups.\n"
                          "\n"
                          "  --data-dir DIR  the installation folder: settings.xml and maps/ are read\n"
                          "                  from it and written to it (made when missing)\n"
                          "  --lang ru|en    the language of the windows; without it English when the\n"
                          "                  system's language is English, else Russian\n"
                          "  --version       prints the version and exits\n"
                          "  -h, --help      prints this text and exits\n"
                          "\n"
                          "Without --data-dir, a program whose folder is writable and holds its client\n"
                          "library (a portable installation) keeps settings.xml and maps/ next to\n"
                          "itself. Otherwise settings.xml lives in $XDG_CONFIG_HOME/loktara (default\n"
                          "~/.config/loktara) and the maps in $XDG_DATA_HOME/loktara/maps (default\n"
                          "~/.local/share/loktara/maps). One program runs per installation.\n");
}

QString VersionText()
{
    // LOKTARA_VERSION has to be a string literal: it is joined to its neighbours at compile time.
    return QStringLiteral("loktara " LOKTARA_VERSION "\n");
}

QString ProgramVersion()
{
    return QStringLiteral(LOKTARA_VERSION);
}

QString ChooseLanguage(const QString& option, const QLocale& system)
{
    // The option is returned unchecked; ParseCommandLine has already limited it to ru, en or
    // empty.
    if (!option.isEmpty())
        return option;
    return system.language() == QLocale::English ? QStringLiteral("en") : QStringLiteral("ru");
}

QStringList TranslationFolders(const QString& programDirectory)
{
    const QDir program(programDirectory);
    // The order matters, since LoadTranslation takes the first file that loads. For a program in
    // /usr/bin the second folder becomes /usr/share/loktara/translations once cleanPath has
    // removed the "..".
    return {program.filePath(QStringLiteral("translations")),
            QDir::cleanPath(program.filePath(QStringLiteral("../share/loktara/translations")))};
}

std::unique_ptr<QTranslator> LoadTranslation(const QString& language, const QStringList& folders, QString* tried)
{
    // The texts in the source are Russian, so there is nothing to load. *tried is left alone here;
    // a null result alone therefore does not mean that a file is missing.
    if (language == QLatin1String("ru"))
        return nullptr;
    const QString file = QStringLiteral("loktara_%1.qm").arg(language);
    QStringList paths;
    for (const QString& folder : folders) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(file, folder))
            return translator;
        // Only failed paths are collected, and they reach the caller only when every folder has
        // failed.
        paths << QDir(folder).filePath(file);
    }
    if (tried)
        *tried = paths.join(QStringLiteral(", "));
    return nullptr;
}

QString MissingTranslationText(const QString& language, bool found, const QString& tried)
{
    // Russian is checked again because LoadTranslation returns null for it too, which would
    // otherwise read as a missing file.
    if (found || language == QLatin1String("ru"))
        return QString();
    return QCoreApplication::translate("main", "Не найден файл перевода (язык %1): %2\n\n"
                                               "Окна программы остаются на русском языке. Файл перевода "
                                               "должен лежать в папке translations рядом с программой.")
        .arg(language, tried);
}

std::unique_ptr<QTranslator> LoadQtTranslation(const QString& language)
{
    auto translator = std::make_unique<QTranslator>();
    // Looks for files named like qtbase_ru.qm in the folder of the Qt installation, not in the
    // program's own translation folders.
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

InstanceLock::InstanceLock(const QString& lockFile) : m_lock(std::make_unique<QLockFile>(lockFile))
{
    // Only a lock whose program has gone is stale, however old it is: a
    // program may run for months.
    m_lock->setStaleLockTime(0);
}

// Destroying the QLockFile releases a lock it holds, so the object must live as long as the
// installation is in use. QLockFile is complete only here, which is why the destructor is not in
// the header.
InstanceLock::~InstanceLock() = default;

InstanceLock::Result InstanceLock::TryLock()
{
    // A timeout of 0 means one attempt without waiting. Of the failures, only LockFailedError says
    // that another process holds the lock; others, such as a folder without write permission,
    // become Failed.
    if (m_lock->tryLock(0))
        return Result::Locked;
    return m_lock->error() == QLockFile::LockFailedError ? Result::HeldByAnother : Result::Failed;
}

} // namespace startup
