/*
 * Tests the decisions made at program start: where settings, maps and the lock file lie, what the
 * command line asks for, which language is used, and whether the installation is already in use.
 * The choosing functions take their inputs as arguments, so tables of cases drive them with
 * made-up paths and locales. Folders, translations and locks are tested on real files.
 * DataLocation links the parts: ChooseDataLocation or InFolder makes it, MakeDataFolders creates
 * its folders, and InstanceLock is built on its lockFile.
 */
#include "app/Startup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTranslator>

#include <sys/wait.h>
#include <unistd.h>

using startup::ChooseDataLocation;
using startup::CommandLine;
using startup::DataLocation;
using startup::InstanceLock;
using startup::LocationInputs;

// The order of choice is the option first, then the program's own folder, then the XDG folders,
// and last the defaults under the home folder.
TEST(Startup, DataLocationFollowsTheFolderTheOptionAndTheUsersFolders)
{
    struct Case
    {
        const char* what;
        // The program's folder is used only when this and installation are both true. The second
        // and third rows each turn one of them off and land in the user's folders.
        bool writable;
        bool installation;
        const char* dataDir;
        // Only an absolute path counts: "cfg" is treated like an empty value and gives
        // /home/op/.config. A trailing slash is not doubled, so "/cfg/" and "/cfg" give the same
        // file.
        const char* xdgConfig;
        const char* xdgData;
        const char* settingsFile;
        // The maps directory ends with a slash, unlike the other paths, and follows the XDG data
        // folder while the settings follow the config folder.
        const char* mapsDirectory;
    };
    const Case cases[] = {
        {"portable folder", true, true, "", "/cfg", "/dat", "/opt/lk/settings.xml", "/opt/lk/maps/"},
        {"read-only folder", false, true, "", "/cfg", "/dat", "/cfg/loktara/settings.xml", "/dat/loktara/maps/"},
        // A writable system folder (the administrator running an installed
        // package) is not an installation of its own.
        {"writable, no library", true, false, "", "/cfg", "/dat", "/cfg/loktara/settings.xml", "/dat/loktara/maps/"},
        {"XDG unset", false, false, "", "", "", "/home/op/.config/loktara/settings.xml",
         "/home/op/.local/share/loktara/maps/"},
        {"XDG relative is ignored", false, false, "", "cfg", "dat/", "/home/op/.config/loktara/settings.xml",
         "/home/op/.local/share/loktara/maps/"},
        {"XDG trailing slash", false, false, "", "/cfg/", "/dat/", "/cfg/loktara/settings.xml", "/dat/loktara/maps/"},
        {"--data-dir wins", true, true, "/srv/site/", "/cfg", "/dat", "/srv/site/settings.xml", "/srv/site/maps/"},
    };
    for (const Case& c : cases) {
        LocationInputs in;
        in.programDirectory = "/opt/lk";
        in.programDirectoryWritable = c.writable;
        in.programDirectoryIsInstallation = c.installation;
        in.dataDirOption = c.dataDir;
        in.xdgConfigHome = c.xdgConfig;
        in.xdgDataHome = c.xdgData;
        in.home = "/home/op";
        const DataLocation where = ChooseDataLocation(in);
        EXPECT_EQ(where.settingsFile, c.settingsFile) << c.what;
        EXPECT_EQ(where.mapsDirectory, c.mapsDirectory) << c.what;
        // The lock lies beside the settings it guards.
        EXPECT_EQ(QFileInfo(where.lockFile).absolutePath(), QFileInfo(where.settingsFile).absolutePath()) << c.what;
    }
}

// The same folder is read before and after the library appears, so the file alone makes the
// difference. An empty file is enough, as only its presence counts.
TEST(Startup, AFolderWithTheClientLibraryIsAnInstallationOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(startup::ReadLocationInputs(dir.path(), {}).programDirectoryIsInstallation);
    QFile library(dir.path() + "/libOrloDll.so");
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.close();
    const LocationInputs in = startup::ReadLocationInputs(dir.path(), {});
    EXPECT_TRUE(in.programDirectoryIsInstallation);
    EXPECT_TRUE(in.programDirectoryWritable);
}

TEST(Startup, DataFoldersAreMadeOnFirstUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LocationInputs in;
    in.xdgConfigHome = dir.path() + "/config";
    // Neither "share" nor "deep" exists, so the missing parents have to be made too.
    in.xdgDataHome = dir.path() + "/share/deep";
    const DataLocation where = ChooseDataLocation(in);
    QString failed;
    ASSERT_TRUE(startup::MakeDataFolders(where, &failed)) << failed.toStdString();
    EXPECT_TRUE(QFileInfo(dir.path() + "/config/loktara").isDir());
    EXPECT_TRUE(QFileInfo(dir.path() + "/share/deep/loktara/maps").isDir());

    // A file where a folder should be cannot be made into one.
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(startup::MakeDataFolders(DataLocation::InFolder(dir.path() + "/file/site"), &failed));
    // The folder that was asked for is reported, not the file above it that blocks it.
    EXPECT_EQ(failed, dir.path() + "/file/site");
}

TEST(Startup, CommandLineOptions)
{
    struct Case
    {
        // Given without the program's name, which the loop puts in front as the first argument.
        QStringList arguments;
        CommandLine::Action action;
        const char* dataDir;
        // Compared in full for every row, so a run, help or version row must leave the error
        // empty.
        const char* error;
        // The default lets rows that do not concern the language leave it out; empty means no
        // --lang was given.
        const char* language = "";
    };
    using A = CommandLine::Action;
    const Case cases[] = {
        {{}, A::Run, "", ""},
        {{"--help"}, A::Help, "", ""},
        {{"-h"}, A::Help, "", ""},
        {{"--version"}, A::Version, "", ""},
        {{"--data-dir", "/srv/site"}, A::Run, "/srv/site", ""},
        {{"--data-dir=/srv/site"}, A::Run, "/srv/site", ""},
        // Qt's own options pass through to QApplication, values and all.
        {{"-platform", "offscreen", "--style", "fusion", "-reverse", "-style=fusion"}, A::Run, "", ""},
        {{"--data-dir"}, A::Error, "", "option --data-dir needs a folder"},
        {{"--data-dir="}, A::Error, "", "option --data-dir needs a folder"},
        {{"--bogus"}, A::Error, "", "unknown option '--bogus'"},
        {{"maps"}, A::Error, "", "unexpected argument 'maps'"},
        {{"-platform"}, A::Error, "", "option -platform needs a value"},
        {{"--lang", "en"}, A::Run, "", "", "en"},
        {{"--lang=ru", "--data-dir", "/srv/site"}, A::Run, "/srv/site", "", "ru"},
        {{"--lang", "de"}, A::Error, "", "option --lang takes ru or en, not 'de'"},
        {{"--lang="}, A::Error, "", "option --lang takes ru or en, not ''"},
        {{"--lang"}, A::Error, "", "option --lang needs a language: ru or en"},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = startup::ParseCommandLine(QStringList{"loktara"} + c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.action, c.action) << what;
        EXPECT_EQ(parsed.dataDir, c.dataDir) << what;
        EXPECT_EQ(parsed.error, c.error) << what;
        // The language matters only when the program goes on to run, so it is left unchecked for
        // the other actions.
        if (c.action == A::Run) {
            EXPECT_EQ(parsed.language, c.language) << what;
        }
    }
    EXPECT_TRUE(startup::HelpText().contains("--data-dir"));
    EXPECT_TRUE(startup::VersionText().startsWith("loktara "));
}

// A given option wins over the system. Without one, English of any country gives "en" and
// everything else "ru", the plain C locale included.
TEST(Startup, LanguageFollowsTheOptionThenTheSystem)
{
    struct Case
    {
        const char* option;
        QLocale system;
        const char* language;
    };
    const Case cases[] = {
        {"", QLocale(QLocale::Russian, QLocale::Russia), "ru"},
        {"", QLocale(QLocale::English, QLocale::UnitedStates), "en"},
        {"", QLocale(QLocale::English, QLocale::UnitedKingdom), "en"},
        // Only English is translated: other languages get the texts' own.
        {"", QLocale(QLocale::German, QLocale::Germany), "ru"},
        {"", QLocale::c(), "ru"},
        {"ru", QLocale(QLocale::English, QLocale::UnitedStates), "ru"},
        {"en", QLocale(QLocale::Russian, QLocale::Russia), "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startup::ChooseLanguage(c.option, c.system), c.language)
            << c.option << " " << c.system.name().toStdString();
}

TEST(Startup, TheEnglishTranslationIsFoundBesideTheProgramOrInTheInstalledTree)
{
    // The build puts the compiled translation beside the program; the
    // installed tree has it under share/loktara.
    const QStringList folders = startup::TranslationFolders(QStringLiteral(LOKTARA_RUNTIME_DIR));
    // The first folder lies beside the program and the second is reached from its parent: /usr/bin
    // leads to /usr/share/loktara/translations.
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], QStringLiteral(LOKTARA_RUNTIME_DIR "/translations"));
    EXPECT_EQ(startup::TranslationFolders(QStringLiteral("/usr/bin"))[1],
              QStringLiteral("/usr/share/loktara/translations"));

    QString tried;
    // This loads the file the build produced, so the translation must have been compiled before
    // the test runs.
    const std::unique_ptr<QTranslator> english = startup::LoadTranslation(QStringLiteral("en"), folders, &tried);
    ASSERT_TRUE(english) << tried.toStdString();
    // A text is looked up by its context as well as its words, so the first argument has to match
    // the name it was translated under.
    EXPECT_EQ(english->translate("LoktaraClass", "Выход"), QStringLiteral("Exit"));
    EXPECT_EQ(english->translate("JournalEvent", "Подключен"), QStringLiteral("Connected"));
    // The texts in the code are already Russian, so no translator is returned for "ru".
    EXPECT_FALSE(startup::LoadTranslation(QStringLiteral("ru"), folders, &tried));

    // Qt's own buttons follow, from Qt's translations.
    const std::unique_ptr<QTranslator> qtRussian = startup::LoadQtTranslation(QStringLiteral("ru"));
    ASSERT_TRUE(qtRussian);
    EXPECT_EQ(qtRussian->translate("QPlatformTheme", "Close"), QStringLiteral("Закрыть"));

    // No folder holds it: the files tried are named for the message.
    QTemporaryDir empty;
    // Cleared so that paths left by the calls above cannot satisfy the comparison below.
    tried.clear();
    EXPECT_FALSE(startup::LoadTranslation(QStringLiteral("en"), {empty.path()}, &tried));
    EXPECT_EQ(tried, QDir(empty.path()).filePath(QStringLiteral("loktara_en.qm")));
}

// A translation asked for and not found is named to the user with the files
// looked for; nothing is said when it was found or Russian was asked for.
TEST(Startup, AMissingTranslationIsNamedWithTheFilesLookedFor)
{
    // Only text for the message: these paths need not exist, since the function is told the
    // outcome by its second argument.
    const QString tried = QStringLiteral("/opt/portable/translations/loktara_en.qm, /opt/share/loktara/translations/"
                                         "loktara_en.qm");
    const QString text = startup::MissingTranslationText(QStringLiteral("en"), false, tried);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не найден файл перевода (язык en): ") + tried)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Окна программы остаются на русском языке"))) << text.toStdString();
    EXPECT_TRUE(startup::MissingTranslationText(QStringLiteral("en"), true, QString()).isEmpty());
    EXPECT_TRUE(startup::MissingTranslationText(QStringLiteral("ru"), false, QString()).isEmpty());
}

TEST(Startup, ASecondProgramOnTheSameInstallationIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lockFile = DataLocation::InFolder(dir.path()).lockFile;
    // Held by pointer so that reset can end the first program's hold in the middle of the test.
    auto first = std::make_unique<InstanceLock>(lockFile);
    ASSERT_EQ(first->TryLock(), InstanceLock::Result::Locked);
    // The lock is refused even to a second holder in the same process, which lets one test play
    // both programs.
    EXPECT_EQ(InstanceLock(lockFile).TryLock(), InstanceLock::Result::HeldByAnother);
    // Another installation is independent.
    QTemporaryDir other;
    EXPECT_EQ(InstanceLock(DataLocation::InFolder(other.path()).lockFile).TryLock(), InstanceLock::Result::Locked);
    first.reset();
    // Releasing the lock also removes its file, so nothing is left behind after a normal end.
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    EXPECT_EQ(InstanceLock(lockFile).TryLock(), InstanceLock::Result::Locked);
}

TEST(Startup, ALockLeftByAProgramThatDiedIsTakenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lockFile = DataLocation::InFolder(dir.path()).lockFile;
    // A child takes the lock and dies without releasing it, as a crash would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile held(lockFile);
        // _exit runs no destructors, so held never releases the lock and its file stays. It also
        // keeps the child from running on into the rest of the tests. The exit code tells the
        // parent whether the lock was taken.
        _exit(held.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    // The child has to be waited for, not just finished: until then its process number still
    // exists and the lock would look held.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Makes sure there is a leftover file to take over; without one the next lock would succeed
    // trivially.
    ASSERT_TRUE(QFileInfo::exists(lockFile));

    // Named rather than temporary, so that it still holds the lock when the line after next tries
    // again.
    InstanceLock next(lockFile);
    EXPECT_EQ(next.TryLock(), InstanceLock::Result::Locked);
    EXPECT_EQ(InstanceLock(lockFile).TryLock(), InstanceLock::Result::HeldByAnother);
}

// The folder "missing" is never made, so the lock file cannot be created. That is reported apart
// from HeldByAnother, as no other program is involved.
TEST(Startup, ALockInAFolderThatCannotHoldItFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(InstanceLock(dir.path() + "/missing/.loktara.lock").TryLock(), InstanceLock::Result::Failed);
}
