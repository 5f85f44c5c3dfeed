#pragma once

// What the configuration tests need beyond tests/support: the protection key
// of the secrets they write lives in a folder of the test run (never in the
// user's own configuration), and can be made unusable for a while.

#include "support/TestSupport.h"

#include <QString>
#include <QTemporaryDir>

#include <string>

using test_support::MessageCapture;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

// A fixture file of tests/data/config.
inline QString ConfigData(const char* name)
{
    return test_support::TestData("config", name);
}

// Makes the user's protection key unusable while it exists: the key is looked
// for below a regular file, where no folder can be made (tests run as root,
// so taking away read permission would not do). The key comes back after.
class UnavailableKey
{
public:
    UnavailableKey();
    ~UnavailableKey();
    UnavailableKey(const UnavailableKey&) = delete;
    UnavailableKey& operator=(const UnavailableKey&) = delete;

private:
    QTemporaryDir m_dir;
    std::string m_previous;
};
