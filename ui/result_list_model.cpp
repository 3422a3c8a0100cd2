// SPDX-License-Identifier: MIT
#include "result_list_model.h"

#include "link_states.h"
#include "result_presentation.h"
#include "row_disposal.h"
#include "row_removal.h"
#include "row_text.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace dedupix::ui {

// Shows one ResultList to Qt's views and turns each change of its rows into the model signals that
// keep selections and current rows on their rows. Reading goes straight to m_list, which starts as
// an empty list and so is never null. Changes in place go through own(), which first copies the
// list if a snapshot still shares it. The mark totals are either adjusted by the rows concerned or
// recounted, so code that sets marks has to do one of the two. Sorting and scattered removals must
// announce the layout change, work out the new persistent indexes, change the rows and only then
// hand the indexes over.
ResultListModel::ResultListModel(ListKind listIndex, QObject* parent)
    : QAbstractTableModel(parent), m_index(listIndex), m_list(std::make_shared<ResultList>()),
      m_headers(ColumnCaptions(listIndex))
{
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent would ask for the children of a cell; a table has none, so the answer must be
    // 0.
    return parent.isValid() ? 0 : int(m_list->rows.size());
}

int ResultListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kColumnCount);
}

namespace {

// Name and folder are decoded as file names, so that letters outside ASCII come out right; the
// other cells are read one byte to one character.
QString cellText(const ResultRow& row, Column column)
{
    // Name and folder are the file system's bytes; the other cells are plain texts.
    const QByteArray cell = CellText(row, column);
    return column == Column::Name || column == Column::Folder ? QFile::decodeName(cell)
                                                              : QString::fromLatin1(cell);
}

} // namespace

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    // A view may still ask for a row that has gone, so the row is checked against the list before
    // it is used.
    if (!index.isValid() || index.row() >= int(m_list->rows.size()))
        return {};
    const ResultRow& row = m_list->rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return cellText(row, ColumnAtSection(index.column()));
    case Qt::DecorationRole:
        // A file that takes no space of its own wears the link emblem beside its name.
        if (index.column() == 0 && row.link != LinkState::None)
            return QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon);
        return {};
    case Qt::AccessibleDescriptionRole:
        if (row.link != LinkState::None)
            return LinkStateText(row.link);
        return {};
    case Qt::CheckStateRole:
        // A reference row has no box: nothing can mark it.
        if (index.column() == 0 && !row.reference)
            return row.marked ? Qt::Checked : Qt::Unchecked;
        // An empty value makes the view draw no check box at all, which differs from an unchecked
        // one.
        return {};
    case Qt::ForegroundRole:
        // The colour number indexes a fixed table, so one outside it, negative or too large,
        // leaves the text in the view's default colour.
        if (const int colour = GroupColour(*m_list, m_index, row);
            colour >= 0 && colour < kGroupColourCount) {
            const auto& c = kGroupColours[std::size_t(colour)];
            return QColor(c[0], c[1], c[2]);
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == 2 || index.column() == 3)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (row.reference) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::ToolTipRole:
        // The order decides when several apply: a reference row that is also a link shows the
        // reference text.
        if (row.reference)
            return ReferenceRowToolTip();
        if (row.link != LinkState::None)
            return LinkStateToolTip(row.link);
        if (row.readError()) // the read-error report's rows say why
            return row.readErrorText();
        return QStringLiteral("Double-click to open file; Click to preview; Check the box to mark "
                              "for deletion.");
    }
    return {};
}

bool ResultListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The index is tested for validity before its row is looked up. The busy and reference checks
    // repeat those in flags(), because setData can be called without asking for the flags.
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid() || busy() ||
        m_list->rows[std::size_t(index.row())].reference)
        return false;
    const bool marked = value.toInt() == Qt::Checked;
    ResultRow& row = own().rows[std::size_t(index.row())];
    // The totals move only when the mark really changes: marking a 500-byte row adds 1 and 500,
    // and setting the same mark again adds nothing.
    if (row.marked != marked) {
        const qint64 step = marked ? 1 : -1;
        m_marked.count += step;
        m_marked.bytes += step * row.size;
    }
    row.marked = marked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT markToggled();
    return true;
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // While busy the box stays visible but cannot be clicked, since data() still returns its
    // state.
    if (index.column() == 0 && !busy() && index.row() < int(m_list->rows.size()) &&
        !m_list->rows[std::size_t(index.row())].reference)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.value(section);
    if (role == Qt::TextAlignmentRole && (section == 2 || section == 3))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void ResultListModel::replace(ResultList list)
{
    beginResetModel();
    // A list a job still reads stays whole for it; the window takes the new one.
    ResultList old;
    // With a snapshot out, the model lets go of the old list and the job's pointer keeps it alive.
    // Otherwise the old rows are swapped out, so that they can be disposed of after the views have
    // been reset.
    if (m_list.use_count() > 1)
        m_list = std::make_shared<ResultList>(std::move(list));
    else
        old = std::exchange(*m_list, std::move(list));
    // Done before the reset ends, so that whoever reacts to it already finds the new totals.
    countMarks();
    endResetModel();
    DisposeOfRows(std::move(old.rows));
}

void ResultListModel::removeRowsAt(const std::vector<std::size_t>& rows)
{
    if (rows.empty())
        return;
    std::vector<ResultRow> taken;
    // Holds for ascending rows without duplicates: 4, 5, 6 gives 6 - 4 + 1 = 3, equal to the size,
    // so it is one run; 4, 6, 7 gives 4 against 3 and is scattered.
    if (rows.back() - rows.front() + 1 == rows.size()) {
        // One run of rows: the views hear of it as a removal, and move the selection and the
        // current row as they do for any removal.
        beginRemoveRows(QModelIndex(), int(rows.front()), int(rows.back()));
        taken = TakeRowsAt(own(), rows);
        endRemoveRows();
    } else {
        // One pass however the rows are spread: the rows that stay move up once, and the views
        // hear of it as one layout change in which every persistent index moves up by the rows
        // removed above it, or becomes invalid when its row went.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            const auto place = PlaceAfterRemoval(std::size_t(index.row()), rows);
            // With rows 2 and 5 removed, row 7 moves to 5, row 1 stays and row 2 gets an invalid
            // index. That one is appended too, because the two lists are paired by position.
            after.append(place ? createIndex(int(*place), index.column()) : QModelIndex());
        }
        taken = TakeRowsAt(own(), rows);
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    // Only the removed rows are looked at, so the totals stay right without counting the whole
    // list again.
    for (const ResultRow& row : taken) {
        if (row.marked) {
            --m_marked.count;
            m_marked.bytes -= row.size;
        }
    }
    DisposeOfRows(std::move(taken));
}

void ResultListModel::sort(Column column, SortDirection direction)
{
    applySortPlan(PlanSort(*m_list, column, direction), column, direction);
}

void ResultListModel::applySortPlan(SortPlan plan, Column column, SortDirection direction)
{
    // Only the number of rows is compared; that the rows are still those the plan was made for is
    // up to the caller.
    if (plan.order.size() != m_list->rows.size())
        return; // made for other rows
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The views' selections and current rows move with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // newPlace maps an old row to its new one: with {2, 0, 1} an index on row 0 moves to row 2.
    for (const QModelIndex& index : before)
        after.append(index.row() < int(plan.newPlace.size())
                         ? this->index(int(plan.newPlace[std::size_t(index.row())]), index.column())
                         : QModelIndex());
    // The plan is moved away here, so the new indexes have to be worked out before this call.
    ApplySortPlan(own(), std::move(plan), column, direction);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    setHeaderArrow(column, direction);
}

void ResultListModel::setMarks(const std::vector<char>& marks)
{
    ResultList& list = own();
    // Stops at the shorter of the two, so rows beyond the given marks keep theirs. A reference row
    // stays unmarked whatever its entry says.
    for (std::size_t i = 0; i < marks.size() && i < list.rows.size(); ++i)
        list.rows[i].marked = marks[i] != 0 && !list.rows[i].reference;
    allMarksChanged();
}

void ResultListModel::setAllMarks(bool marked)
{
    SetAllMarks(own(), marked);
    allMarksChanged();
}

void ResultListModel::markRows(const RowRuns& runs)
{
    MarkSelected(own(), runs);
    countMarks();
    for (const auto& [first, last] : runs) {
        // Stops at the first run that starts past the end, which relies on the runs being in
        // ascending order.
        if (first >= m_list->rows.size())
            break;
        // A run may reach past the list: [8, 15] in a list of 10 rows is reported as rows 8 to 9.
        // The check above guarantees at least one row, so size - 1 cannot wrap around.
        const int lastRow = int(std::min(last, m_list->rows.size() - 1));
        Q_EMIT dataChanged(index(int(first), 0), index(lastRow, 0), {Qt::CheckStateRole});
    }
    Q_EMIT markToggled();
}

void ResultListModel::setVersions(std::vector<QByteArray> versions)
{
    ResultList& list = own();
    for (std::size_t i = 0; i < versions.size() && i < list.rows.size(); ++i) {
        list.rows[i].setVersion(std::move(versions[i]));
        list.rows[i].hasVersion = true;
    }
    list.tag = kVersionFlag;
    // An empty list has no first or last row to report, so no signal is sent for it.
    if (!m_list->rows.empty())
        Q_EMIT dataChanged(index(0, 5), index(rowCount() - 1, 5), {Qt::DisplayRole});
}

void ResultListModel::colourGroups()
{
    ColorGroups(own(), m_index);
    // Covers all columns, because the group colour is the text colour of the whole row.
    if (!m_list->rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1),
                           {Qt::ForegroundRole});
}

void ResultListModel::renamed(const QByteArray& oldPath, const QByteArray& newPath,
                              const FileStamp* before, const FileStamp* after)
{
    // Does not stop at the first match, since several rows may name the same file.
    for (std::size_t r = 0; r < m_list->rows.size(); ++r) {
        if (m_list->rows[r].path != oldPath)
            continue;
        // Reached only on a match, so a list without the path is not copied while a job shares it.
        auto& rows = own().rows;
        // A real copy: the row is overwritten below, while the stamp comparison and the group
        // colour still need its former state.
        const ResultRow old = rows[r];
        rows[r].path = newPath;
        if (before && after && old.stamp() == *before)
            rows[r].setStamp(*after);
        CarryGroupColour(own(), m_index, old, rows[r]);
        Q_EMIT dataChanged(index(int(r), 0), index(int(r), 5));
    }
}

void ResultListModel::changeRows(const std::function<void(ResultList&)>& change)
{
    if (m_list->rows.empty())
        return;
    // The callback must leave the number and order of the rows alone: the views are told only that
    // data changed, and their indexes are not moved.
    change(own());
    countMarks();
    Q_EMIT dataChanged(index(0, 0), index(int(m_list->rows.size()) - 1, columnCount() - 1));
    Q_EMIT markToggled();
}

// Call this before taking a reference to a row for writing: one taken earlier may belong to the
// list that the job keeps.
ResultList& ResultListModel::own()
{
    // The count is exact here: the window's thread holds the only pointer that copies are made
    // from, and a job lets go of its snapshot before the window hears that it ended.
    if (m_list.use_count() > 1)
        m_list = std::make_shared<ResultList>(*m_list);
    return *m_list;
}

void ResultListModel::countMarks()
{
    m_marked = {};
    for (const ResultRow& row : m_list->rows) {
        if (row.marked) {
            ++m_marked.count;
            m_marked.bytes += row.size;
        }
    }
}

void ResultListModel::allMarksChanged()
{
    countMarks();
    if (!m_list->rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    Q_EMIT markToggled(); // the status line counts the marks again
}

void ResultListModel::setHeaderArrow(Column column, SortDirection direction)
{
    // The arrow is taken off every caption first, so that only the column sorted last shows one
    // and repeated sorting does not pile arrows up.
    for (QString& caption : m_headers)
        caption = HeaderWithoutArrow(caption);
    const int section = SectionOf(column);
    m_headers[section] = HeaderWithArrow(m_headers[section], direction);
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 5);
}

} // namespace dedupix::ui
