#include "ConfigTestSupport.h"

#include "platform/DataProtection.h"

#include <QFile>

#include <cstdlib>

namespace {

// Secrets written by the tests are protected with a key in a folder of the
// test run, never in the user's own configuration.
struct PrivateKeyFolder
{
    PrivateKeyFolder()
    {
        dir.setAutoRemove(true);
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    }
    QTemporaryDir dir;
} g_keyFolder;

} // namespace

UnavailableKey::UnavailableKey() : m_previous(platform::UserDataProtection().KeyDirectory())
{
    const QString blocker = m_dir.filePath("not-a-folder");
    WriteFile(blocker, "x");
    platform::UserDataProtection().SetKeyDirectory(QFile::encodeName(blocker).toStdString() + "/loktara");
}

UnavailableKey::~UnavailableKey()
{
    platform::UserDataProtection().SetKeyDirectory(m_previous);
}
