#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;
class QTranslator;

// What the program settles before its window opens: what the command line
// asks for, where the installation's files live, and that no other program
// works on the same installation.
namespace startup {

// Where settings.xml and the maps live.
struct DataLocation
{
    QString settingsFile;
    // With a trailing '/'.
    QString mapsDirectory;
    // Held while the program runs, beside settings.xml.
    QString lockFile;

    // settings.xml and maps/ inside one folder.
    static DataLocation InFolder(const QString& folder);
};

// What the choice of location is made from, read by ReadLocationInputs.
struct LocationInputs
{
    QString programDirectory;
    bool programDirectoryWritable = false;
    // The client library or settings.xml lies next to the program: the
    // folder is an installation of its own (portable, or the demo).
    bool programDirectoryIsInstallation = false;
    QString dataDirOption;
    QString xdgConfigHome;
    QString xdgDataHome;
    QString home;
};

// --data-dir wins. Otherwise a writable program folder that is an
// installation of its own keeps settings.xml and maps/ next to the program;
// any other (an installed package) uses the user's folders:
// $XDG_CONFIG_HOME/loktara/settings.xml and $XDG_DATA_HOME/loktara/maps/,
// where an unset or relative XDG_* falls back to ~/.config and
// ~/.local/share.
DataLocation ChooseDataLocation(const LocationInputs& inputs);

// The inputs for this process: its folder, the file system and the
// environment.
LocationInputs ReadLocationInputs(const QString& programDirectory, const QString& dataDirOption);

// Creates the folders of settings.xml and the maps. False, with the folder
// that failed, when one cannot be made.
bool MakeDataFolders(const DataLocation& location, QString* failedFolder);

// The program's own command-line options. Qt's options (-platform, -style,
// ...) pass through to QApplication.
struct CommandLine
{
    enum class Action
    {
        Run,
        Help,
        Version,
        Error
    };
    Action action = Action::Run;
    QString dataDir;
    // "ru" or "en" from --lang; empty: the system's language decides.
    QString language;
    // For Error: what was wrong, one line.
    QString error;
};

CommandLine ParseCommandLine(const QStringList& arguments);
QString HelpText();
QString VersionText();
// The program's version alone ("1.2.0"), as manifests record it.
QString ProgramVersion();

// The language of the user interface: the one asked on the command line,
// else English when the system's language is English, else Russian (the
// language the texts are written in).
QString ChooseLanguage(const QString& option, const QLocale& system);
// Where the translations are looked for: "translations" beside the program
// (a build or portable folder), then ../share/loktara/translations (the
// installed tree).
QStringList TranslationFolders(const QString& programDirectory);
// The program's translation into the language, from the first folder that
// holds it; nothing for Russian. Null, with the files tried in *tried, when
// no folder holds a readable one.
std::unique_ptr<QTranslator> LoadTranslation(const QString& language, const QStringList& folders, QString* tried);
// What the user is told when the program's translation into the language
// was not found (`tried`: the files looked for, as LoadTranslation names
// them): the windows stay in Russian. Empty when nothing is missing (found,
// or Russian asked for).
QString MissingTranslationText(const QString& language, bool found, const QString& tried);
// Qt's own texts (standard buttons, file and colour dialogs) in the
// language, from Qt's translations; null when they are not installed (the
// texts stay as Qt has them, in English).
std::unique_ptr<QTranslator> LoadQtTranslation(const QString& language);

// One program per installation: a lock file beside settings.xml, held for
// the life of the program. A lock whose program is no longer running (it
// crashed or was killed) is taken over.
class InstanceLock
{
public:
    enum class Result
    {
        Locked,
        HeldByAnother,
        Failed
    };

    explicit InstanceLock(const QString& lockFile);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result TryLock();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace startup
