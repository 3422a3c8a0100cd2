#pragma once
// One finding of a search and the five lists that hold them.
#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace dedupix {

enum ResultListIndex {
    ZeroSizeList = 0,
    DuplicatesList = 1,
    SameNameList = 2,
    PortionsList = 3,
    ReadErrorsList = 4,
};
constexpr int kResultListCount = 5;

// The list flag that says the rows carry a version cell and key.
inline const QByteArray kVersionFlag = QByteArrayLiteral("Ver");

// Cells are kept as bytes: name and folder are the file system's bytes (not always UTF-8);
// the other cells are plain ASCII texts.
struct ResultRow {
    QByteArray name;   // "Name": the path after its last "/"
    QByteArray folder; // "In Folder": the path up to and including its last "/"
    QByteArray group;  // "Duplicate #", blank-padded to 10 characters
    QByteArray size;   // "Size (Bytes)", blank-padded to 10 characters
    QByteArray date;   // "Date Modified", "yyyy/MM/dd HH:mm:ss"
    bool hasVersion = false;
    QByteArray version;    // "File version", only when hasVersion
    QByteArray versionKey; // hidden sort key of the version cell, only when hasVersion
    bool marked = false;
    bool selected = false;
    int colour = -1; // index into the group palette; -1 is the default text colour

    QByteArray path() const { return folder + name; }
    friend bool operator==(const ResultRow&, const ResultRow&) = default;
};

struct ResultList {
    std::vector<ResultRow> rows;
    QByteArray tag;        // list flag: kVersionFlag or empty
    int sortColumn = 0;    // 0-based cell index
    int sortDirection = 0; // 0 ascending, 1 descending
    bool sorted = false;

    // Emptying a list also drops its flag, so a flag never outlives the rows it describes.
    void clear()
    {
        rows.clear();
        tag.clear();
        sorted = false;
    }
    bool hasVersionFlag() const { return tag == kVersionFlag; }
};

using ResultLists = std::array<ResultList, kResultListCount>;

// "Zero Size", "Duplicates", "Same Name", "Portions", "Report - read errors".
QString ResultListCaption(int index);

// A number as text, preceded by blanks up to 10 characters; longer numbers are written in full.
QByteArray PadNumber(qint64 value);

// The number in a padded cell, blanks ignored; 0 when it is not a number.
qint64 PaddedNumberValue(const QByteArray& cell);

} // namespace dedupix
