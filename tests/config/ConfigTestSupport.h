#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

// Fixture files of tests/data/config.
QString ConfigData(const char* name);

std::string ReadAll(const QString& path);
void WriteAll(const QString& path, const std::string& content);

// Collects the Qt debug lines written while it exists.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    const QStringList& Lines() const;
};

// A temporary folder kept when the test fails, so the files can be looked at.
class TestDir
{
public:
    TestDir();
    ~TestDir();
    QString File(const char* name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
