// SPDX-License-Identifier: MIT
#pragma once
// dedupix-cli's marking and acting options: which list, the smart marking rules, and what to do
// with the marked files.
#include "link_file.h"
#include "path_row.h"
#include "result_row.h"
#include "smart_marking.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace dedupix::cli {

enum class ActionKind { None, Trash, Move, Link };

struct ActingOptions {
    QString loadFile;          // --load: lists and marks from a result-list file, no search
    ListKind list = ListKind::Duplicates; // --list
    // The smart marking rules, as the dialog's choices: 0 unspecified, 1 and 2 its entries.
    QList<QByteArray> markFolders; // absolute and clean, ending in "/"
    QString markPatterns;
    std::optional<int> keepDate, keepVersion; // nothing when no --keep names that kind
    std::optional<int> keepPicture; // similar pictures: 1 largest resolution, 2 largest file
    int byDate = 0, bySize = 0, byVersion = 0;
    ActionKind action = ActionKind::None;
    QByteArray moveTo; // absolute and clean, ending in "/"
    platform::LinkKind linkKind = platform::LinkKind::Shared; // --link
    bool absoluteLinks = false;                               // --absolute
    bool dryRun = false;
    bool allowLosingAllCopies = false;
    bool verify = false;     // read each marked file and its kept copy again before acting
    bool allowFuzzy = false; // act on groups found with Simple Fuzzy Match
    bool allowSimilar = false; // act on the similar pictures, which are not identical

    bool marking() const
    {
        return !markFolders.isEmpty() || !markPatterns.isEmpty() || keepDate || keepVersion ||
               keepPicture || byDate || bySize || byVersion;
    }
};

// "--trash", "--move-to", "--link".
const char* ActionOption(ActionKind action);

// Takes the option at args[i] (and its value, moving `i` on) when it is one of these; `error`
// says what is wrong with its value.
struct TakenOption {
    bool taken = false;
    QString error;
};
TakenOption TakeActingOption(const std::vector<QByteArray>& args, std::size_t& i,
                             const QByteArray& currentFolder, ActingOptions& acting);

// What is wrong with the options as a whole, once all are read: `folders` and `searchOptions`
// say whether folders or search options were given, `criteria` is what a search would use.
std::optional<QString> CheckActingOptions(const ActingOptions& acting, bool folders,
                                          bool searchOptions, const SearchCriteria& criteria);

// The rules the window's Smart Marking dialog would run for these options on a list that shows
// versions or not (the dialog leaves the version rules off on a list without them); an error
// for a rule the dialog would not offer on that list.
struct MarkingSettings {
    std::optional<SmartMarkingSettings> settings;
    QString error;
};
MarkingSettings SmartMarkingFor(const ActingOptions& acting, bool listShowsVersions);

// Applies the marking options to the chosen list as the window's Mark command would; an error
// (bad input) when the options do not fit that list. No marking option: nothing changes.
std::optional<QString> ApplyMarking(const ActingOptions& acting, ResultLists& lists);

} // namespace dedupix::cli
