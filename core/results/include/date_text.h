// SPDX-License-Identifier: MIT
#pragma once
// Date texts of the path rows: "yyyy-MM-dd", with " HH:mm:ss" when a time was given.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace dedupix {

// Reads "2003-07-02", "2 Jul 2003", "Jul 2 2003" (English month names, any case), "2003/07/02",
// each with an optional time "HH:mm" or "HH:mm:ss", as a local date and time.
std::optional<QDateTime> ParseDateText(const QString& text);

// The short form: date only, or with the time when it is not midnight or `withTime` is set.
QString ShortDateText(const QDateTime& when, bool withTime);

} // namespace dedupix
