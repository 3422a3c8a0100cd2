// The Exclude page's list: trimmed patterns, each once, and their bytes.
#include "exclusion_list.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace dedupix;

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
    EXPECT_EQ(ExclusionBytes({QStringLiteral("Фото"), QStringLiteral("*.tmp")}),
              (QList<QByteArray>{"\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe", "*.tmp"}));
}
