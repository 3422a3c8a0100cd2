// SPDX-License-Identifier: MIT
// The names the window is started with: folders to search, or one result-list file to load.
#include "startup_arguments.h"

#include "fixture_tree.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace dedupix;
using namespace dedupix::test;

// Relative names are resolved against the second argument of ReadStartupArguments: "photos"
// becomes root + "photos". A folder name is also tidied, so backup + "/../backup/" has to come
// back as plain backup, without the detour or the final slash.
TEST(StartupArguments, FoldersAreSearchedAndOneFileIsLoaded)
{
    FixtureTree tree;
    tree.mkdir("photos");
    tree.mkdir("backup");
    tree.write("old.Dedupix", "list");
    tree.write("other.Dedupix", "list");
    const QString root = QFile::decodeName(tree.root());
    const QString at = root + QStringLiteral("photos");
    const QString backup = root + QStringLiteral("backup");
    const QString list = root + QStringLiteral("old.Dedupix");
    const char* neither = "is neither a folder nor a result-list file.";
    const char* both = "Give folders to search or one result-list file to load, not both.";

    // In the three rows that expect a problem, folders and file are both empty. A refused start
    // must therefore hand over nothing, not even the names that were good, such as "photos" next
    // to "missing".
    struct Case {
        QStringList names;
        QStringList folders;
        QString file;
        const char* problem; // part of the message, or nothing
    } const cases[] = {
        {{}, {}, {}, nullptr},
        {{QStringLiteral("photos"), backup + QStringLiteral("/../backup/")}, {at, backup}, {},
         nullptr},
        {{QStringLiteral("old.Dedupix")}, {}, list, nullptr},
        {{list, QStringLiteral("photos")}, {}, {}, both},
        {{list, root + QStringLiteral("other.Dedupix")}, {}, {}, both},
        {{QStringLiteral("photos"), QStringLiteral("missing")}, {}, {}, neither},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(QLatin1Char(' ')).toStdString());
        const StartupRequest request = ReadStartupArguments(c.names, root);
        EXPECT_EQ(request.folders, c.folders);
        EXPECT_EQ(request.resultListFile, c.file);
        // This has to be an ASSERT: the block below dereferences request.problem, which would be
        // undefined behaviour on an empty optional.
        ASSERT_EQ(request.problem.has_value(), c.problem != nullptr);
        if (c.problem) {
            EXPECT_TRUE(request.problem->text.contains(QString::fromUtf8(c.problem)))
                << request.problem->text.toStdString();
            EXPECT_EQ(request.problem->icon, Message::Icon::Warning);
        }
    }
}
