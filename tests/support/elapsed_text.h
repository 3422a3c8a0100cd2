// SPDX-License-Identifier: MIT
#pragma once
// Completion texts without their elapsed time, which depends on the machine: "Completed in 0
// seconds, searching 8 files." becomes "Completed in T, searching 8 files.", and "Stopped after
// 3 seconds, ..." becomes "Stopped after T, ...".
#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace dedupix::test {

inline QString WithoutElapsedTime(QString text)
{
    static const QRegularExpression elapsed(
        QStringLiteral("(Completed in|Stopped after) [0-9]+(\\.[0-9])? (seconds|mins)"));
    return text.replace(elapsed, QStringLiteral("\\1 T"));
}

inline QByteArray WithoutElapsedTime(const QByteArray& text)
{
    return WithoutElapsedTime(QString::fromUtf8(text)).toUtf8();
}

} // namespace dedupix::test
