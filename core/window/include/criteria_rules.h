// SPDX-License-Identifier: MIT
#pragma once
// The rules of the search criteria: building and checking a path row, the date kinds, the size
// boxes and the drop-down histories. Plain texts in, a row or a message out.
#include "message.h"
#include "path_row.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace dedupix {

struct CriteriaInput {
    QString folder;   // the folder box
    QString patterns; // the file type box
    bool subFolders = true;
    QString minSize;  // the smallest size box
    QString maxSize;  // the largest size box
    QString dateText; // the date box (checked even when hidden)
    bool reference = false; // "Reference: never marked"
};

// What the window does after a refused Add.
enum class CriteriaAttention { None, FlashFileType, FocusMinSize, FocusMaxSize, FocusDate };

struct AddRowResult {
    std::optional<PathRow> row;     // the row to append; nothing when refused or a duplicate
    std::optional<Message> message; // the message to show, if any
    CriteriaAttention attention = CriteriaAttention::None;
};

// The Add command: the checks in their order, then the row, whose folder is made absolute and
// clean. A row equal to an existing one (folder + "/" + patterns, folder + patterns, or the row
// it would add, compared exactly) adds nothing silently.
AddRowResult BuildPathRow(const CriteriaInput& input, const QList<PathRow>& existing);

// The texts of a row in the path list's columns: the path, "Yes" or "No", the minimum and
// maximum size in KB (empty for no limit) and the date (empty for any date).
QStringList PathRowTexts(const PathRow& row);

// "Only groups with a reference file" with no reference row would list nothing: why not.
std::optional<Message> CheckReferenceRows(const QList<PathRow>& rows, const SearchOptions& options);

// The entries of the date kind box, in this order: "Any", "Since last day", "Since last week",
// "Since last month", "Since last year", "Specified".
enum class DateKind { Any, SinceLastDay, SinceLastWeek, SinceLastMonth, SinceLastYear, Specified };
QStringList DateKindEntries();

struct DateChoice {
    QString text;         // the date box's new text
    bool visible = false; // the date box shown (only for "Specified")
};
// The date box after choosing a kind; `today` is the current date.
DateChoice ChooseDateKind(DateKind kind, const QString& currentText, const QDate& today);

// The size box check when the focus leaves it: "Invalid file size." for a text that is not a
// number or does not fit 32 bits; nothing for an empty or valid text.
std::optional<Message> CheckSizeText(const QString& text);

// Index of the first entry equal to `text` ignoring letter case; -1 when none.
int FindListEntry(const QStringList& entries, const QString& text);

// The text goes to the top of the history (at most 10 entries, newest first); an entry equal
// to it ignoring case is removed first, so the list takes the casing just typed.
void AddToHistory(QStringList& history, const QString& text);

} // namespace dedupix
