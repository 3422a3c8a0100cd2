// SPDX-License-Identifier: MIT
#pragma once
// One finding of a search and the lists that hold them.
#include "file_stamp.h"
#include "link_state.h"
#include "list_index.h"

#include <QByteArray>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>

#include <array>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace dedupix {

// The list flag that says the rows carry a version cell and key.
inline const QByteArray kVersionFlag = QByteArrayLiteral("Ver");

// "Date Modified" of a file whose date could not be read; shown as "1899/12/30 00:00:00".
constexpr qint64 kUnknownDate = std::numeric_limits<qint64>::min();

// One finding as values; texts are made only where they are shown or written
// (row_text.h), so that sorting, counting and marking never parse a cell back.
struct ResultRow {
    QByteArray path;                // the file system's bytes (not always UTF-8)
    qint64 size = 0;                // "Size (Bytes)"; -1 for a file gone since the walk
    qint64 modified = kUnknownDate; // "Date Modified", seconds since the epoch
    qint32 group = 0;               // "Duplicate #"
    bool hasVersion = false;
    bool marked = false;
    // A file of a reference row: never marked, never acted on.
    bool reference = false;
    // How it already shares its content with another row of its group (Duplicates only).
    LinkState link = LinkState::None;
    // With `size`, the file as the search saw it, so that acting can tell it is still that
    // file, untouched; all zero for rows loaded from a file. Kept apart rather than as one
    // FileStamp so that a row of a million-row list does not carry its size twice.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    FileStamp stamp() const { return FileStamp{device, inode, size, modifiedNs, changedNs}; }
    // The size stays the row's own.
    void setStamp(const FileStamp& s)
    {
        device = s.device;
        inode = s.inode;
        modifiedNs = s.modifiedNs;
        changedNs = s.changedNs;
    }
    // "Permission denied", or empty.
    QString readErrorText() const;

    // "Name": the path after its last "/"; "In Folder": up to and including it.
    QByteArrayView name() const { return QByteArrayView(path).sliced(nameStart()); }
    QByteArrayView folder() const { return QByteArrayView(path).first(nameStart()); }

    // What only some rows have is kept apart, allocated only when set, so that a row of a list
    // of a million stays small.
    // "File version", only when hasVersion.
    const QByteArray& version() const { return details().version; }
    void setVersion(const QByteArray& version) { edit(&Details::version, version); }
    // Similar pictures only: how alike the row is to the best picture of its group, in percent
    // (-1 elsewhere), and the picture's size in pixels.
    qint8 similarity() const { return details().similarity; }
    void setSimilarity(qint8 similarity) { edit(&Details::similarity, similarity); }
    qint32 pictureWidth() const { return details().pictureWidth; }
    void setPictureWidth(qint32 width) { edit(&Details::pictureWidth, width); }
    qint32 pictureHeight() const { return details().pictureHeight; }
    void setPictureHeight(qint32 height) { edit(&Details::pictureHeight, height); }
    // Why a row of the read-error report could not be read (an errno value); 0 when the reason
    // is not known (a comparison's failure, a loaded list).
    int readError() const { return details().readError; }
    void setReadError(int error) { edit(&Details::readError, error); }

    friend bool operator==(const ResultRow& a, const ResultRow& b);

private:
    struct Details : QSharedData {
        QByteArray version;
        qint32 pictureWidth = 0;
        qint32 pictureHeight = 0;
        qint8 similarity = -1;
        int readError = 0;
        bool operator==(const Details& o) const
        {
            return version == o.version && pictureWidth == o.pictureWidth &&
                   pictureHeight == o.pictureHeight && similarity == o.similarity &&
                   readError == o.readError;
        }
    };
    static const Details& noDetails();
    // A row whose details stay as they are allocates none.
    template <typename Field, typename Value> void edit(Field Details::*field, const Value& value)
    {
        if (details().*field == value)
            return;
        if (!m_details)
            m_details = new Details;
        m_details.data()->*field = value; // data() copies it first when shared
    }
    const Details& details() const { return m_details ? *m_details : noDetails(); }
    qsizetype nameStart() const { return path.lastIndexOf('/') + 1; }

    // Null until a detail is set; copied before it changes while another row shares it.
    QSharedDataPointer<Details> m_details;
};

// The text colour of each group of a list, fixed when the list is first shown: a later sort by
// another column leaves every row in the colour its group had. Kept per group rather than per
// row, so that a row's colour follows from its group wherever the row goes.
struct GroupColours {
    std::vector<std::pair<qint32, qint8>> numbers;   // by group number, ascending
    std::vector<std::pair<QByteArray, qint8>> names; // by name ignoring case, ascending
    bool empty() const { return numbers.empty() && names.empty(); }
};

// The columns of a result list, in the order the lists show them; the headers count them from 1.
// "Resolution" and "Similarity" came later and only the similar-pictures list shows them.
enum class Column { Name = 1, Folder, Group, Size, Date, Version, Resolution, Similarity };
inline constexpr std::size_t kColumnCount = 8;
inline constexpr std::array<Column, kColumnCount> kAllColumns{
    Column::Name, Column::Folder,  Column::Group,      Column::Size,
    Column::Date, Column::Version, Column::Resolution, Column::Similarity};
// A column's place among the views' sections, which count from 0, and the column at a section.
constexpr int SectionOf(Column column)
{
    return int(column) - 1;
}
constexpr Column ColumnAtSection(int section)
{
    return Column(section + 1);
}

enum class SortDirection { Ascending, Descending };
constexpr SortDirection Reversed(SortDirection direction)
{
    return direction == SortDirection::Ascending ? SortDirection::Descending
                                                 : SortDirection::Ascending;
}

struct ResultList {
    std::vector<ResultRow> rows;
    GroupColours colours;
    QByteArray tag; // list flag: kVersionFlag or empty
    Column sortColumn = Column::Name;
    SortDirection sortDirection = SortDirection::Ascending;
    bool sorted = false;

    // Emptying a list also drops its flag, so a flag never outlives the rows it describes.
    void clear()
    {
        rows.clear();
        colours = {};
        tag.clear();
        sorted = false;
    }
    bool hasVersionFlag() const { return tag == kVersionFlag; }
};

using ResultLists = PerList<ResultList>;
// The lists as one job reads them, shared with the window that shows them.
using ResultListSnapshots = PerList<std::shared_ptr<const ResultList>>;

// The lists wherever they are held, for code that only reads them.
class ResultListsView {
public:
    ResultListsView(const ResultLists& lists)
    {
        for (ListKind list : kAllLists)
            m_lists[list] = &lists[list];
    }
    ResultListsView(const ResultListSnapshots& lists)
    {
        for (ListKind list : kAllLists)
            m_lists[list] = lists[list].get();
    }
    explicit ResultListsView(const PerList<const ResultList*>& lists) : m_lists(lists) {}
    const ResultList& operator[](ListKind list) const { return *m_lists[list]; }
    // A copy of every list, for a reader that must keep them as they are now.
    ResultLists copy() const
    {
        ResultLists lists;
        for (ListKind list : kAllLists)
            lists[list] = *m_lists[list];
        return lists;
    }

private:
    PerList<const ResultList*> m_lists{};
};

// "Zero Size", "Duplicates", "Same Name", "Portions", "Report - read errors".
QString ResultListCaption(ListKind list);

// Whether `row` begins a new group after `previous` in list `listIndex`, the list sorted for
// showing: the duplicates and portions lists number their groups, the same-name list groups by
// name (names that differ only in case are the same name); the other lists have no groups.
bool StartsNewGroup(ListKind listIndex, const ResultRow& previous, const ResultRow& row);

} // namespace dedupix
