#pragma once

#include <QString>
#include <QWidget>

// A widget of the dialogs' forms, made with its object name (the name tests
// and style sheets find it by).
template <typename Widget> Widget* Make(QWidget* parent, const char* name)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}
