#include "result_tabs.h"

#include "result_presentation.h"
#include "result_sort.h"
#include "twips.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace dedupix::ui {

ResultTabs::ResultTabs(ResultStore& store, QWidget* parent) : QTabWidget(parent), m_store(store)
{
    setToolTip(QStringLiteral("Search result"));
    for (int i = 0; i < kResultListCount; ++i) {
        auto* view = new QTableView;
        ResultListModel* model = store.model(i);
        view->setModel(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setShowGrid(false);
        view->setWordWrap(false);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
        view->horizontalHeader()->setSectionsClickable(true);
        view->horizontalHeader()->setHighlightSections(false);
        view->horizontalHeader()->setMinimumSectionSize(0);
        view->setToolTip(QStringLiteral(
            "Double-click to open file; Click to preview; Check the box to mark for deletion."));
        const auto widths = DesignedColumnWidths(i);
        const QFontMetrics metrics(view->font());
        for (int c = 0; c < 6; ++c) {
            if (widths[std::size_t(c)] == 0) {
                view->setColumnHidden(c, true);
                continue;
            }
            // The designed width, widened where the caption or a date would not fit.
            int width = std::max(
                twipsToPixels(widths[std::size_t(c)]),
                metrics.horizontalAdvance(QStringLiteral("^ ") + model->headerCaption(c)) + 16);
            if (c == 4)
                width = std::max(
                    width, metrics.horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 12);
            view->setColumnWidth(c, width);
        }
        connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, i](int section) { onHeaderClicked(i, section); });
        connect(model, &ResultListModel::markToggled, this, &ResultTabs::marksOrSelectionChanged);
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &ResultTabs::marksOrSelectionChanged);
        m_views[std::size_t(i)] = view;
        addTab(view, ResultListCaption(i));
    }
    updateCounts();
}

void ResultTabs::updateCounts()
{
    for (int i = 0; i < kResultListCount; ++i)
        setTabText(i, TabCaption(tabText(i), qint64(m_store.list(i).rows.size())));
}

void ResultTabs::sortList(int list, int column, int direction)
{
    // The selection and the current row travel with their rows.
    model(list)->sort(column, direction);
}

void ResultTabs::setBusyCheck(const std::function<bool()>& busy)
{
    m_busy = busy;
    for (int i = 0; i < kResultListCount; ++i)
        model(i)->setBusyCheck(busy);
}

void ResultTabs::onHeaderClicked(int list, int section)
{
    if (m_busy && m_busy())
        return;
    // The direction belongs to the list: every click on any of its headers flips it.
    const int direction = (m_store.list(list).sortDirection + 1) % 2;
    sortList(list, section + 1, direction);
}

void ResultTabs::syncSelection(int list)
{
    auto& rows = m_store.lists()[std::size_t(list)].rows;
    for (ResultRow& row : rows)
        row.selected = false;
    const QModelIndexList selected = m_views[std::size_t(list)]->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        if (index.row() < int(rows.size()))
            rows[std::size_t(index.row())].selected = true;
}

} // namespace dedupix::ui
