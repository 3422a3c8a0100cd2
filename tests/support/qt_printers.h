// SPDX-License-Identifier: MIT
#pragma once
// Readable Qt texts in test failures.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Lets GoogleTest print QString and QStringList values as quoted text in failures; the overloads
// sit in Qt's namespace so that argument-dependent lookup finds them.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    for (const QString& s : list)
        *out << '"' << s.toStdString() << "\" ";
    *out << '}';
}
QT_END_NAMESPACE
