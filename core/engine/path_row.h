#pragma once
// A row of the path list and the search criteria as a whole.
#include <QByteArray>
#include <QList>

#include <array>
#include <optional>

namespace dedupix {

// One row of the path list. `spec` is the folder (ending in "/") followed by the patterns
// separated by ";"; the sub-items are "Yes"/"No", min KB, max KB and the date text.
// Kept as bytes so that a folder whose name is not valid UTF-8 still works.
struct PathRow {
    QByteArray spec;
    QList<QByteArray> subItems;

    enum SubItem { SubFolder = 0, MinSize = 1, MaxSize = 2, Date = 3 };
    QByteArray subItem(int index) const
    {
        return index < subItems.size() ? subItems[index] : QByteArray();
    }

    static PathRow make(const QByteArray& spec, bool subFolders, const QByteArray& minKb,
                        const QByteArray& maxKb, const QByteArray& date);
    friend bool operator==(const PathRow&, const PathRow&) = default;
};

enum SearchType { ZeroSizeType = 0, DuplicatesType = 1, SameFileNameType = 2, PortionsType = 3 };
constexpr int kSearchTypeCount = 4;

struct SearchOptions {
    bool simpleFuzzyMatch = false;
    bool hiddenFiles = false;
    bool protectWindowsFolder = true;
    bool showFileVersion = false;
    friend bool operator==(const SearchOptions&, const SearchOptions&) = default;
};

struct SearchCriteria {
    QList<PathRow> rows;
    // "Zero Size", "Duplicates", "Same File Name" checked, "Portions" not, as a new search has
    // them.
    std::array<bool, kSearchTypeCount> types{true, true, true, false};
    SearchOptions options;
    friend bool operator==(const SearchCriteria&, const SearchCriteria&) = default;
};

// Converts a KB text of a path row to a whole number: empty gives -1 (no limit); a sign and a
// fraction are accepted, the fraction rounded half to even. Nothing when the text is not a number
// or does not fit 32 bits.
std::optional<qint64> KilobyteLimit(const QByteArray& text);

} // namespace dedupix
