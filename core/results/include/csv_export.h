// SPDX-License-Identifier: MIT
#pragma once
// The result list as comma-separated values.
#include "message.h"
#include "result_row.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace dedupix {

// `captions` are the six column captions as shown (a sort arrow is dropped); `visible` tells
// which columns are wider than 0. Name and folder are always written and quoted (a double quote
// inside is doubled); the other cells follow when their column is visible, without their blank
// padding. A cell that a spreadsheet would take for a formula (it begins with "=", "+", "-",
// "@", a tab or a carriage return) gets a leading apostrophe, except a whole number in the
// group and size columns. Lines end with CR LF.
QByteArray CsvText(const ResultList& list, const QStringList& captions,
                   const std::array<bool, kColumnCount>& visible);

// On a failure, the message (caption "Failed").
struct CsvResult : Message {
    bool ok = true;
};

// Writes CsvText to the file through a temporary file, so that a failure leaves any earlier
// file as it was.
CsvResult ExportCsv(const QString& fileName, const ResultList& list, const QStringList& captions,
                    const std::array<bool, kColumnCount>& visible);

} // namespace dedupix
