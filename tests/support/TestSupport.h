#pragma once

// Helpers every test folder uses: waiting with a deadline, fixture files,
// temporary folders, capturing debug lines, reading and writing files.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <string>

namespace test_support {

// Polls until the condition holds or the deadline passes; gives the
// condition's last value, so a test can assert on it.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// A fixture file: tests/data/<area>/<name>.
QString TestData(const char* area, const char* name);

std::string ReadFile(const QString& path);
// Replaces the file's content; false when it cannot be written.
bool WriteFile(const QString& path, const std::string& content);

// A temporary folder, removed at the end unless the running GoogleTest test
// failed: then it is kept and its path printed, so the files can be looked at.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    std::string PathBytes() const { return m_dir.path().toStdString(); }

private:
    QTemporaryDir m_dir;
};

// Makes the folder's "maps" subfolder, with the 200x100 test plan copied in
// under the given name when one is given; false when either fails.
bool MakeMapsFolder(const TempFolder& folder, const QString& planName = QString());

// Collects the Qt debug lines (with their category) written while it exists.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QStringList Lines() const;
    QStringList Categories() const;
    bool Contains(const QString& text) const;
};

} // namespace test_support
