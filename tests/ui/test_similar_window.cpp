// SPDX-License-Identifier: MIT
// Similar pictures in the window: the type and its similarity, the list with its columns, and
// the question that says the files are not identical.
#include "fixture_tree.h"
#include "main_window.h"
#include "picture_decoder.h"
#include "picture_preview.h"
#include "result_tabs.h"
#include "search_options_panel.h"
#include "task_column.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableView>

#include <gtest/gtest.h>

namespace dedupix {
namespace {

using namespace test;

QImage scene(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(30, 90, 200));
    sky.setColorAt(1, QColor(240, 200, 40));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(20, 120, 40));
    painter.drawEllipse(QRectF(width * 0.1, height * 0.5, width * 0.5, height * 0.4));
    return image;
}

TEST(SimilarWindow, ATypeThisMachineCannotSearchIsNeverTurnedOn)
{
    WindowFixture f;
    ui::SearchOptionsPanel* options = f.window().searchOptions();
    // As the list shows it where the picture decoder is missing.
    QListWidgetItem* similar = options->searchTypeList->item(int(SearchType::SimilarPictures));
    similar->setFlags(similar->flags() & ~Qt::ItemIsEnabled);
    // A loaded file or the settings asking for it turn on the others only.
    options->setSearchTypes({false, true, false, false, true});
    EXPECT_EQ(similar->checkState(), Qt::Unchecked);
    EXPECT_EQ(options->searchTypes(), (SearchTypes{false, true, false, false, false}));
    EXPECT_FALSE(options->similarityCombo->isEnabled());
}

TEST(SimilarWindow, TheListShowsResolutionAndSimilarityAndActingAsksFirst)
{
    if (!PictureDecoder::instance().available())
        GTEST_SKIP() << PictureDecoder::instance().unavailableReason().toStdString();
    TemporaryTrash trash;
    FixtureTree tree;
    ASSERT_TRUE(scene(800, 600).save(QString::fromUtf8(tree.path("big.png")), "PNG"));
    ASSERT_TRUE(scene(400, 300).save(QString::fromUtf8(tree.path("small.jpg")), "JPEG", 80));
    WindowFixture f;
    ui::MainWindow& w = f.window();
    ui::SearchOptionsPanel* options = w.searchOptions();
    // The similarity is offered only with its search type.
    EXPECT_FALSE(options->similarityCombo->isEnabled());
    options->setSearchTypes({false, false, false, false, true});
    EXPECT_TRUE(options->similarityCombo->isEnabled());
    EXPECT_EQ(options->similarityCombo->currentText(), QStringLiteral("High"));
    EXPECT_EQ(options->options().similarityPercent, 90);
    f.addFolder(tree.root());
    ASSERT_TRUE(f.searchAndWait());

    // The list comes to the front by itself, best picture first.
    EXPECT_EQ(w.results()->current(), ListKind::SimilarPictures);
    const std::vector<ResultRow>& rows = w.lists()[ListKind::SimilarPictures].rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].path, tree.path("big.png"));
    QTableView* view = w.results()->view(ListKind::SimilarPictures);
    for (Column column : {Column::Resolution, Column::Similarity})
        EXPECT_FALSE(view->isColumnHidden(SectionOf(column)));
    EXPECT_TRUE(
        w.results()->view(ListKind::Duplicates)->isColumnHidden(SectionOf(Column::Resolution)));
    const QAbstractItemModel* model = view->model();
    QStringList cells;
    for (int r = 0; r < 2; ++r)
        cells << model->index(r, SectionOf(Column::Resolution)).data().toString();
    cells.sort();
    EXPECT_EQ(cells, (QStringList{QStringLiteral("400 x 300"), QStringLiteral("800 x 600")}));

    // Two pictures of a group selected together are shown side by side, with both names.
    view->selectRow(0);
    view->selectionModel()->select(model->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ui::TaskColumn* task = w.taskColumn();
    ASSERT_TRUE(waitUntil([&] { return !task->previewPicture->pixmap().isNull(); }));
    const QPixmap shown = task->previewPicture->pixmap();
    EXPECT_GT(shown.width(), shown.height() * 3 / 2) << shown.width() << " x " << shown.height();
    EXPECT_EQ(task->fileNameBox->toPlainText(), QStringLiteral("big.png\nsmall.jpg"));

    // Deleting says first that the pictures differ; No keeps everything.
    setMark(w, ListKind::SimilarPictures, 1);
    f.answer = QMessageBox::No;
    w.deleteMarkedAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    ASSERT_FALSE(f.messages.isEmpty());
    EXPECT_TRUE(f.messages[0].text.contains(QStringLiteral("similar, not identical")))
        << f.messages[0].text.toStdString();
    EXPECT_TRUE(f.messages[0].defaultNo);
    EXPECT_EQ(rows.size(), 2u);
    // Links are refused on this list.
    f.messages.clear();
    w.linkMarkedAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].text.contains(QStringLiteral("not identical")));
}

} // namespace
} // namespace dedupix
