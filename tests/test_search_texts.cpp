// SPDX-License-Identifier: MIT
// The words made from a running search's facts: the progress text of each phase from the sampled
// state, the status line as a phase begins, and the message for a skipped path row.
#include "search_texts.h"

#include <gtest/gtest.h>

#include <thread>

using namespace dedupix;

// Checks the sentences built from a search's facts and the control object that those facts are
// sampled from. The text tests fill a SearchProgress or SearchProblem by hand and compare whole
// strings, so no search runs. The control tests set walk, counter, total and phase on a
// SearchControl, read them back through progress(), and then work its pause and stop requests from
// two threads.
TEST(SearchTexts, EachPhaseHasItsProgressText)
{
    struct Case {
        SearchPhase phase;
        // An absent count differs from zero: ReadingHeads with nullopt drops the number but keeps
        // the space on either side of it, while ListingDuplicates with 0 prints "processing 0 of
        // 250".
        std::optional<qint64> done;
        const char* expected;
    } cases[] = {
        {SearchPhase::None, 3, ""},
        {SearchPhase::Walking, std::nullopt, "Searching /data/*.jpg;*.png"},
        {SearchPhase::Loading, 12, "Loading 12 of 250 files..."},
        {SearchPhase::SameNames, 7, "Search files with same name in 7 of 250 files..."},
        {SearchPhase::ReadingHeads, std::nullopt, "Reading file heads...  of 250 files..."},
        {SearchPhase::ReadingTails, 40, "Reading file ends... 40 of 250 files..."},
        {SearchPhase::Duplicates, 249, "Search duplicate files in 249 of 250 files..."},
        {SearchPhase::ListingDuplicates, 0,
         "Showing search result - duplicate files... processing 0 of 250 files..."},
        {SearchPhase::Portions, 100, "Search file portions in 100 of 250 files..."},
        {SearchPhase::ListingPortions, 5,
         "Showing search result - file portions... 5 of 250 files..."},
    };
    for (const Case& c : cases) {
        SearchProgress progress;
        progress.phase = c.phase;
        progress.done = c.done;
        progress.total = 250;
        // Set for each case though just the Walking text shows it, so a path leaking into a later
        // phase's text would fail here.
        progress.walking = "/data/*.jpg;*.png";
        EXPECT_EQ(SearchProgressText(progress), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST(SearchTexts, OnlyThePhasesThatAreAnnouncedHaveAStatusText)
{
    EXPECT_EQ(PhaseStatusText(SearchPhase::Loading), QStringLiteral("Loading files ..."));
    EXPECT_EQ(PhaseStatusText(SearchPhase::SameNames),
              QStringLiteral("Searching same file name  ..."));
    EXPECT_EQ(PhaseStatusText(SearchPhase::Duplicates),
              QStringLiteral("Searching duplicated files ..."));
    EXPECT_EQ(PhaseStatusText(SearchPhase::Portions),
              QStringLiteral("Searching file portions ..."));
    for (SearchPhase quiet :
         {SearchPhase::None, SearchPhase::Walking, SearchPhase::ReadingHeads,
          SearchPhase::ReadingTails, SearchPhase::ListingDuplicates, SearchPhase::ListingPortions})
        EXPECT_TRUE(PhaseStatusText(quiet).isEmpty()) << int(quiet);
}

TEST(SearchTexts, ASkippedRowIsAWarningNamingTheRowAndWhy)
{
    using Kind = SearchProblem::Kind;
    struct Case {
        Kind kind;
        const char* expected;
    } cases[] = {
        {Kind::RowInProtectedFolder,
         "Path row 3 (/data/*.*) lies in the protected system folder /usr/. To search it, "
         "uncheck Protect Windows Folder. The row is skipped."},
        {Kind::RowInTrash, "Path row 3 (/data/*.*) is a Trash folder or lies in one; Trash folders "
                           "are never searched. The row is skipped."},
    };
    for (const Case& c : cases) {
        // The row index counts from zero and the message from one: index 2 is shown as "Path row
        // 3". The folder /usr/ is passed for both kinds, but the Trash message leaves it out.
        const Message m = SkippedRowMessage(SearchProblem{c.kind, "/data/*.*", 0, 2, "/usr/"});
        EXPECT_EQ(m.text, QString::fromUtf8(c.expected));
        EXPECT_EQ(m.icon, Message::Icon::Warning);
        EXPECT_EQ(m.caption, QStringLiteral("Dedupix"));
        EXPECT_FALSE(m.defaultNo);
    }
}

TEST(SearchControl, TheSampledStateKeepsTheWalkOnlyWhileWalking)
{
    SearchControl control;
    EXPECT_EQ(control.progress().phase, SearchPhase::None);
    EXPECT_FALSE(control.progress().done);
    // This call alone moves the phase from None to Walking; the test does not assign it.
    control.setWalking("/data/*.*");
    control.setCounter(4);
    control.total = 9;
    SearchProgress walking = control.progress();
    EXPECT_EQ(walking.phase, SearchPhase::Walking);
    EXPECT_EQ(walking.walking, QByteArray("/data/*.*"));
    EXPECT_EQ(walking.done, 4);
    EXPECT_EQ(walking.total, 9);
    control.phase = SearchPhase::Loading;
    EXPECT_TRUE(control.progress().walking.isEmpty());
}

TEST(SearchControl, TheThreadThatPausesSeesTheStopWithoutWaiting)
{
    SearchControl control;
    control.pause();
    control.requestStop();
    EXPECT_TRUE(control.stopping()); // would hang if it waited out the pause
    bool heard = false;
    // Asked on a second thread because stopRequested() may wait while the search is paused.
    // Whether resume() comes before or after the question, the stop was requested earlier, so the
    // answer is true.
    std::thread search([&] { heard = control.stopRequested(); });
    control.resume();
    // The plain bool may be read only after the join, which orders the thread's write before the
    // read.
    search.join();
    EXPECT_TRUE(heard);
    control.clearStop();
    EXPECT_FALSE(control.stopRequested());
}
