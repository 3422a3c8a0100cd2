// SPDX-License-Identifier: MIT
// Exclusion patterns: names or whole paths, letter case, folders with and without their "/".
#include "exclusion_patterns.h"

#include <gtest/gtest.h>

using namespace dedupix;

TEST(ExclusionPatterns, MatchNamesOrWholePathsIgnoringCase)
{
    struct Case {
        const char* pattern;
        const char* folder; // the entry's folder, ending in "/"
        const char* name;
        bool file;      // excluded as a file
        bool folderToo; // excluded as a folder
    } const cases[] = {
        // A name pattern looks at the name only, at any depth.
        {"node_modules", "/p/web/", "node_modules", true, true},
        {"node_modules", "/p/node_modules/", "x.js", false, false},
        {"*.tmp", "/p/", "a.TMP", true, true},
        {"*.tmp", "/p/", "a.tmp.txt", false, false},
        {".cache", "/home/u/", ".cache", true, true},
        {"  .cache  ", "/home/u/", ".cache", true, true}, // trimmed
        {"*.c?", "/p/", "x.cc", true, true},
        {"[ab]*", "/p/", "Beta", true, true},
        {"a\\b", "/p/", "a\\b", true, true}, // no escapes: "\" is a character
        // A path pattern looks at the whole path; "*" crosses "/".
        {"/media/*", "/media/usb/", "photo.jpg", true, true},
        {"/media/*", "/home/media/", "photo.jpg", false, false},
        {"*/build/*", "/src/app/build/", "out.o", true, true},
        {"*/build/*", "/src/app/", "build", false, true}, // only the folder, by its "/"
        {"*/build", "/src/app/", "build", true, true},
        {"*/build", "/src/app/build/", "out.o", false, false}, // entered never, though
        {"/Media/*.JPG", "/media/x/", "a.jpg", true, true},
        // Letters beyond ASCII, either side.
        {"ÄRGER*", "/p/", "ärger.txt", true, true},
        {"Σίσυφος", "/p/", "ΣΊΣΥΦΟΣ", true, true}, // final sigma folds too
        {"*/Фото/*", "/home/фото/", "a", true, true},
        {"*.txt", "/p/", "übersicht.TXT", true, true},
        {"über*", "/p/", "ueber", false, false},
    };
    for (const Case& c : cases) {
        const ExclusionPatterns patterns({QByteArray(c.pattern)});
        EXPECT_EQ(patterns.excludes(c.folder, c.name), c.file)
            << c.pattern << " " << c.folder << c.name;
        EXPECT_EQ(patterns.excludesFolder(c.folder, c.name), c.folderToo)
            << c.pattern << " " << c.folder << c.name << "/";
    }
}

TEST(ExclusionPatterns, BlankPatternsAreDroppedAndAnyOneOfSeveralExcludes)
{
    EXPECT_TRUE(ExclusionPatterns({"", "   ", "\t"}).isEmpty());
    EXPECT_FALSE(ExclusionPatterns({"", "   "}).excludes("/p/", "a"));
    const ExclusionPatterns several({"*.o", "", "*/tmp/*"});
    EXPECT_FALSE(several.isEmpty());
    EXPECT_TRUE(several.excludes("/p/", "x.o"));
    EXPECT_TRUE(several.excludesFolder("/p/", "tmp"));
    EXPECT_FALSE(several.excludes("/p/", "x.c"));
}

TEST(ExclusionPatterns, AFolderGivenWholeIsMatchedByItsNameAndPath)
{
    const ExclusionPatterns patterns({"node_modules", "/media/*", "*/build/*"});
    EXPECT_TRUE(patterns.excludesFolderPath("/p/node_modules/"));
    EXPECT_TRUE(patterns.excludesFolderPath("/media/usb/"));
    EXPECT_TRUE(patterns.excludesFolderPath("/media/")); // "/media/" matches "/media/*"
    EXPECT_TRUE(patterns.excludesFolderPath("/src/build/"));
    EXPECT_FALSE(patterns.excludesFolderPath("/p/node_modules/pkg/")); // only the folder itself
    EXPECT_FALSE(patterns.excludesFolderPath("/"));
    EXPECT_TRUE(ExclusionPatterns({"/*"}).excludesFolderPath("/"));
    EXPECT_FALSE(ExclusionPatterns({"*"}).excludesFolderPath("/")); // the root has no name
}

TEST(ExclusionPatterns, APathPatternMustBeginWithASlashOrAWildcardToMatchAtAll)
{
    for (const char* can : {"build", "*.tmp", "/media/*", "*/build/*", "?/x", "[/]x", " /a "})
        EXPECT_TRUE(ExclusionPatterns::CanMatch(can)) << can;
    for (const char* never : {"build/", "src/build", " a/* "})
        EXPECT_FALSE(ExclusionPatterns::CanMatch(never)) << never;
}
