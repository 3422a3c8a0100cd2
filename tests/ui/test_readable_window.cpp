// SPDX-License-Identifier: MIT
// Every text of the window and its dialogs can be read whole: no label, check box, button, tab
// or column caption is cut by its own size or by the widget holding it. Run once per scale
// (QT_SCALE_FACTOR 1, 1.5 and 2, set by ctest).
#include "criteria_panel.h"
#include "file_properties_dialog.h"
#include "link_dialog.h"
#include "link_states.h"
#include "options_dialog.h"
#include "qt_printers.h"
#include "result_tabs.h"
#include "row_text.h"
#include "search_options_panel.h"
#include "smart_marking_dialog.h"
#include "tip_dialog.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace dedupix;
using namespace dedupix::test;
using namespace dedupix::ui;

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

QString nameOf(const QWidget* w)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (auto* box = qobject_cast<const QGroupBox*>(w))
        text = box->title();
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(w->metaObject()->className()), plain(text), w->objectName());
}

// Whether `w` lies inside every widget that holds it, up to `top`; a scroll area's viewport may
// hold more than it shows.
bool cutByItsHolders(const QWidget* w, const QWidget* top)
{
    const QRect rect(w->mapTo(top, QPoint(0, 0)), w->size());
    for (const QWidget* holder = w->parentWidget(); holder; holder = holder->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(holder->parentWidget()))
            return false;
        const QRect inside(holder->mapTo(top, QPoint(0, 0)), holder->size());
        // Wholly outside is hidden (the results area of a window that shows only the
        // criteria), partly outside is cut.
        if (!inside.contains(rect) && inside.intersects(rect))
            return true;
        if (holder == top)
            break;
    }
    return false;
}

// The width and height a text widget needs to show its text whole.
QSize textNeeds(const QWidget* w)
{
    const QFontMetrics metrics = w->fontMetrics();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap())
            return {};
        return label->minimumSizeHint();
    }
    if (auto* box = qobject_cast<const QGroupBox*>(w)) {
        if (box->title().isEmpty())
            return {};
        return {metrics.horizontalAdvance(plain(box->title())) + 8, metrics.height()};
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // The style's hint adds a margin around the box that a row of check boxes may leave out.
        const QStyle::PixelMetric box = qobject_cast<const QCheckBox*>(w)
                                            ? QStyle::PM_IndicatorHeight
                                            : QStyle::PM_ExclusiveIndicatorHeight;
        return {w->sizeHint().width(),
                std::max(metrics.height(), w->style()->pixelMetric(box, nullptr, w))};
    }
    if (auto* button = qobject_cast<const QPushButton*>(w)) {
        if (button->text().isEmpty())
            return {};
        // The style's frame and margins around the text.
        QStyleOptionButton option;
        option.initFrom(button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        return {metrics.horizontalAdvance(plain(button->text())) + margin, metrics.height() + 2};
    }
    return {};
}

// Every place in `part` of `top` (as it shows now) where a text is cut.
QStringList cutTexts(QWidget* top, QWidget* part)
{
    QStringList cut;
    const auto widgets = part->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(top) || w->window() != top)
            continue;
        const QSize needs = textNeeds(w);
        if (needs.isValid() && (w->width() < needs.width() || w->height() < needs.height()))
            cut << QStringLiteral("%1 is %2x%3, needs %4x%5")
                       .arg(nameOf(w))
                       .arg(w->width())
                       .arg(w->height())
                       .arg(needs.width())
                       .arg(needs.height());
        else if (needs.isValid() && cutByItsHolders(w, top))
            cut << nameOf(w) + QStringLiteral(" reaches beyond what holds it");
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabRect(i).width() <
                        tabs->fontMetrics().horizontalAdvance(plain(tabs->tabText(i))) ||
                    !tabs->rect().contains(tabs->tabRect(i)))
                    cut << QStringLiteral("tab \"%1\"").arg(plain(tabs->tabText(i)));
        }
        if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (header->orientation() != Qt::Horizontal)
                continue;
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                    continue;
                const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
                if (header->sectionSize(c) < header->fontMetrics().horizontalAdvance(caption))
                    cut << QStringLiteral("column \"%1\" is %2 wide")
                               .arg(caption)
                               .arg(header->sectionSize(c));
            }
        }
    }
    return cut;
}

// Shows each page of every tab widget of `part` in turn and gathers what is cut.
QStringList cutTextsOnEveryPage(QWidget* top, QWidget* part = nullptr)
{
    part = part ? part : top;
    QStringList cut = cutTexts(top, part);
    const auto tabWidgets = part->findChildren<QTabWidget*>();
    for (QTabWidget* tabs : tabWidgets) {
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            for (const QString& problem : cutTexts(top, tabs->widget(i)))
                if (!cut.contains(problem))
                    cut << problem;
        }
        tabs->setCurrentIndex(shown);
    }
    return cut;
}

void showAndSettle(QWidget* w)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
}

} // namespace

TEST(ReadableWindow, NoTextIsCutInTheWindowBeforeAndAfterASearch)
{
    SampleTree sample;
    WindowFixture fx;
    ui::MainWindow& w = fx.window();
    // As it opens on a screen of 1366 x 768 at the scale the test runs at (the test platform's
    // own screen is 800 x 600 at any scale, which leaves 400 x 300 at 200 %).
    w.setGeometry(w.openingGeometry(QRect(0, 32, 1366, 736)));
    showAndSettle(&w);
    // Before a search the window shows only the criteria and the options.
    EXPECT_EQ(cutTextsOnEveryPage(&w, w.criteria()), QStringList());
    EXPECT_EQ(cutTextsOnEveryPage(&w, w.searchOptions()), QStringList());
    fx.addFolder(sample.tree.root());
    ASSERT_TRUE(fx.searchAndWait());
    QApplication::processEvents();
    EXPECT_EQ(cutTextsOnEveryPage(&fx.window()), QStringList());
}

TEST(ReadableWindow, NoTextIsCutInTheDialogs)
{
    SampleTree sample;
    WindowFixture fx;
    fx.addFolder(sample.tree.root());
    ASSERT_TRUE(fx.searchAndWait());

    OptionsDialog options(fx.settings(), &fx.window());
    showAndSettle(&options);
    EXPECT_EQ(cutTextsOnEveryPage(&options), QStringList());

    TipDialog tip(fx.settings(), &fx.window());
    showAndSettle(&tip);
    EXPECT_EQ(cutTextsOnEveryPage(&tip), QStringList());

    const ResultList& duplicates = fx.window().lists()[ListKind::Duplicates];
    SmartMarkingDialog marking(duplicates, ListKind::Duplicates, fx.settings(), fx.dialogs,
                               &fx.window());
    showAndSettle(&marking);
    EXPECT_EQ(cutTextsOnEveryPage(&marking), QStringList());

    FilePropertiesDialog properties(duplicates.rows.front().path, &fx.window());
    showAndSettle(&properties);
    EXPECT_EQ(cutTextsOnEveryPage(&properties), QStringList());

    LinkQuestion question;
    question.sharedPossible = true;
    question.text = [&duplicates](const LinkChoice& choice) {
        return LinkConfirmation(duplicates, {1, 2}, platform::LinkKindText(choice.kind),
                                choice.absolute);
    };
    LinkDialog link(question, &fx.window());
    showAndSettle(&link);
    EXPECT_EQ(cutTextsOnEveryPage(&link), QStringList());
}

namespace {

// The view's column of the size (the list's columns count from 1).
constexpr int kSizeSection = SectionOf(Column::Size);

int visibleColumnsWidth(const QTableView* view)
{
    int sum = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            sum += view->columnWidth(c);
    return sum;
}

} // namespace

TEST(ResultColumns, NameAndFolderTakeTheRestAndTheUsersWidthsAreKept)
{
    SampleTree sample;
    WindowFixture fx;
    fx.addFolder(sample.tree.root());
    ASSERT_TRUE(fx.searchAndWait());
    QApplication::processEvents();
    QTableView* view = fx.window().results()->view(ListKind::Duplicates);
    fx.window().results()->setCurrent(ListKind::Duplicates);
    // Wide enough for every column at its caption's width (at the first size a window has,
    // Name and Folder keep their narrowest and the list scrolls).
    fx.window().resize(fx.window().sizeHint());
    QApplication::processEvents();

    // The columns fill the view exactly: no gap, no scrolling.
    EXPECT_EQ(visibleColumnsWidth(view), view->viewport()->width());
    const int size = view->columnWidth(kSizeSection);
    const int name = view->columnWidth(0);
    const int folder = view->columnWidth(1);

    // A wider window gives all its room to Name and Folder.
    fx.window().resize(fx.window().width() + 300, fx.window().height());
    QApplication::processEvents();
    EXPECT_EQ(visibleColumnsWidth(view), view->viewport()->width());
    EXPECT_EQ(view->columnWidth(kSizeSection), size);
    EXPECT_GT(view->columnWidth(0), name);
    EXPECT_GT(view->columnWidth(1), folder);
    EXPECT_EQ(view->columnWidth(0) + view->columnWidth(1), name + folder + 300);

    // The user's widths: the edge between Name and Folder moves only that edge; another column
    // keeps what it is given.
    QHeaderView* header = view->horizontalHeader();
    const int before = view->columnWidth(0) + view->columnWidth(1);
    header->resizeSection(0, view->columnWidth(0) + 40);
    EXPECT_EQ(view->columnWidth(0) + view->columnWidth(1), before);
    header->resizeSection(kSizeSection, size + 25);
    EXPECT_EQ(view->columnWidth(kSizeSection), size + 25);
    const int userName = view->columnWidth(0);
    const int userFolder = view->columnWidth(1);

    // Kept across a restart: the Size column as set, Name and Folder in the user's proportion.
    const QSize windowSize = fx.window().size();
    fx.restart();
    fx.window().resize(windowSize);
    fx.window().showResults();
    QApplication::processEvents();
    view = fx.window().results()->view(ListKind::Duplicates);
    fx.window().results()->setCurrent(ListKind::Duplicates);
    QApplication::processEvents();
    EXPECT_EQ(view->columnWidth(kSizeSection), size + 25);
    EXPECT_NEAR(double(view->columnWidth(0)) / view->columnWidth(1), double(userName) / userFolder,
                0.02);
    EXPECT_EQ(visibleColumnsWidth(view), view->viewport()->width());
}

TEST(WindowSize, OpensOnALaptopScreenWithEveryTextAndColumnWhole)
{
    SampleTree sample;
    WindowFixture fx;
    ui::MainWindow& w = fx.window();
    fx.addFolder(sample.tree.root());
    w.searchOptions()->setSearchTypes({true, true, true, true});
    ASSERT_TRUE(fx.searchAndWait());
    // A 1366 x 768 screen with a panel at the top, as the window's pixels count it.
    const QRect available(0, 32, 1366, 736);
    const QRect opened = w.openingGeometry(available);
    EXPECT_TRUE(available.contains(opened)) << opened.width() << "x" << opened.height();
    w.setGeometry(opened);
    QApplication::processEvents();
    ASSERT_EQ(w.size(), opened.size()) << "the layout allows the opening size";

    for (ListKind list : kAllLists) {
        w.results()->setCurrent(list);
        QApplication::processEvents();
        const QTableView* view = w.results()->view(list);
        SCOPED_TRACE(w.results()->tabText(ListNumber(list)).toStdString());
        EXPECT_LE(visibleColumnsWidth(view), view->viewport()->width())
            << "every column in view, none scrolled out";
        const QHeaderView* header = view->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                << "caption of column " << c << " whole";
        }
    }
    EXPECT_EQ(cutTextsOnEveryPage(&w), QStringList());
}

TEST(WindowSize, FitsALaptopsOwnPixelsAtAnyScaleWithEveryTextWhole)
{
    SampleTree sample;
    WindowFixture fx;
    ui::MainWindow& w = fx.window();
    fx.addFolder(sample.tree.root());
    ASSERT_TRUE(fx.searchAndWait());
    // A 1366 x 768 panel with a bar at the top, in the window's pixels at the scale it runs at:
    // at 200 % that is 683 x 368, smaller than the window would like.
    const qreal scale = w.devicePixelRatioF();
    const QRect available(0, qRound(32 / scale), qRound(1366 / scale), qRound(736 / scale));
    const QRect opened = w.openingGeometry(available);
    EXPECT_TRUE(available.contains(opened)) << opened.width() << "x" << opened.height();
    w.setGeometry(opened);
    QApplication::processEvents();
    ASSERT_EQ(w.size(), opened.size()) << "the layout allows the opening size";
    // What does not fit is reached by scrolling, never squeezed: no text is cut, and the status
    // line stays in the window.
    EXPECT_EQ(cutTextsOnEveryPage(&w), QStringList());
    const QRect status(w.statusBar()->mapTo(&w, QPoint(0, 0)), w.statusBar()->size());
    EXPECT_TRUE(w.rect().contains(status));
}

TEST(ReadableWindow, ThePropertiesDialogFitsItsValues)
{
    FixtureTree tree;
    const QByteArray longName = QByteArray(200, 'n') + ".jpg";
    for (const QByteArray& name :
         {QByteArray("holiday photo from the beach, 2023.jpg"), longName}) {
        tree.write(name, "picture");
        FilePropertiesDialog dialog(tree.path(name));
        showAndSettle(&dialog);
        const int screenWidth = dialog.screen()->availableGeometry().width();
        EXPECT_LE(dialog.width(), screenWidth);
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
            const int textWidth = field->fontMetrics().horizontalAdvance(field->text());
            // Whole where it can be; else it scrolls, and copying still takes it all.
            if (textWidth < screenWidth / 2) {
                EXPECT_GE(field->width(), textWidth + 4) << field->text().toStdString();
            }
            EXPECT_TRUE(field->isReadOnly());
        }
        EXPECT_EQ(dialog.fields().front().second, QFile::decodeName(name));
    }
}
