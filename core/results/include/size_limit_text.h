// SPDX-License-Identifier: MIT
#pragma once
// The size limits of a path row as text: the KB the size boxes, the command line and the
// result-list file hold, and the bytes of the row.
#include <QByteArray>

#include <optional>

namespace dedupix {

// Converts a KB text to a whole number: empty gives -1 (no limit); a sign and a fraction are
// accepted, the fraction rounded half to even. Nothing when the text is not a number or does not
// fit 32 bits.
std::optional<qint64> KilobyteLimit(const QByteArray& text);

// The limit of a path row that a KB text gives, in bytes: nothing for an empty (or blank) text.
// False when KilobyteLimit refuses the text; `bytes` is then left as it was.
bool ReadSizeLimit(const QByteArray& text, std::optional<qint64>& bytes);

// The KB text of a path row's limit: empty for no limit.
QByteArray SizeLimitText(const std::optional<qint64>& bytes);

} // namespace dedupix
