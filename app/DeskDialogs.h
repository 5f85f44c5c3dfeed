#pragma once

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

// "Клавиши": every key of the operator's desk and what it does, in a table.
class KeysDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KeysDialog(QWidget* parent = nullptr);

    // (key, action) of every key, in the order shown.
    static std::vector<std::pair<QString, QString>> Keys();
};

// "О программе": the program's name and version, the libraries it runs
// with and the data folder, in a text that can be selected and copied.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(const QString& dataFolder, QWidget* parent = nullptr);
};
