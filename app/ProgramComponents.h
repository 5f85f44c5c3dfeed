#pragma once

// What the program is made of, for "О программе": its own version and the
// libraries it runs with.

#include <QString>

#include <vector>

namespace about {

struct Component
{
    QString name;
    QString version;
};

// The program and its libraries with their versions: as each library tells
// them at run time, else as the program was built with it (said so); the
// Qt SQL drivers available, SQLite's version and whether the PostgreSQL
// driver is there. Needs a QCoreApplication (the SQL drivers are plugins).
std::vector<Component> ProgramComponents();

// The components as lines of text, "name: version", then the data folder.
QString ComponentsText(const std::vector<Component>& components, const QString& dataFolder);

} // namespace about
