// SPDX-License-Identifier: MIT
// The Exclude page's list: trimmed patterns, each once, and their bytes.
#include "exclusion_list.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace dedupix;

// The steps share one list, so each builds on the one before and their order matters. The index is
// the position of the pattern, whether just added or already there, and -1 means that a blank one
// was refused.
TEST(ExclusionList, AddsTrimmedPatternsOnceAndRefusesBlankOnes)
{
    QStringList patterns;
    struct Step {
        const char* typed;
        int index;
        QStringList after;
    } const steps[] = {
        {"  node_modules ", 0, {QStringLiteral("node_modules")}},
        {"*/build/*", 1, {QStringLiteral("node_modules"), QStringLiteral("*/build/*")}},
        {"", -1, {QStringLiteral("node_modules"), QStringLiteral("*/build/*")}},
        {" \t ", -1, {QStringLiteral("node_modules"), QStringLiteral("*/build/*")}},
        // The patterns ignore case, so "NODE_MODULES" is the one there already.
        {"NODE_MODULES", 0, {QStringLiteral("node_modules"), QStringLiteral("*/build/*")}},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(AddExclusion(patterns, QString::fromUtf8(step.typed)), step.index) << step.typed;
        EXPECT_EQ(patterns, step.after) << step.typed;
    }
    // The bytes are UTF-8: each of the four Cyrillic letters takes two.
    EXPECT_EQ(ExclusionBytes({QStringLiteral("Фото"), QStringLiteral("*.tmp")}),
              (QList<QByteArray>{"\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe", "*.tmp"}));
}

TEST(ExclusionList, APatternThatCanNeverMatchIsExplained)
{
    // No value means that the pattern has no problem.
    EXPECT_FALSE(ExclusionPatternProblem(QStringLiteral("*/build/*")));
    EXPECT_FALSE(ExclusionPatternProblem(QStringLiteral("node_modules")));
    // The blanks around the pattern are trimmed before it is judged, so the message quotes
    // 'build/'.
    const std::optional<Message> problem = ExclusionPatternProblem(QStringLiteral(" build/ "));
    // The checks below dereference the result, so the test has to stop here when there is none.
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text,
              QStringLiteral("The pattern 'build/' can never match: a pattern with \"/\" is "
                             "matched against the whole path, which begins with \"/\". Write "
                             "'*/build/', or a name without \"/\"."));
    EXPECT_EQ(problem->caption, QStringLiteral("Exclude"));
}
