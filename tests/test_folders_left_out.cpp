// SPDX-License-Identifier: MIT
// The folders a walk leaves out: the mount table as read, the mounts that show the protected
// folder elsewhere, and which named folders are refused.
#include "fixture_tree.h"
#include "folders_left_out.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

FileIdentity identityOf(const QByteArray& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.constData(), &st), 0) << path.constData();
    return FileIdentity{st.st_dev, st.st_ino};
}

} // namespace

TEST(MountTable, FieldsAreReadWithTheirEscapesUndone)
{
    const QByteArray text = "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                            "90 27 254:0 /srv/my\\040share /mnt/with\\040blank rw shared:1 "
                            "master:2 - ext4 /dev/vda rw\n"
                            "not a mount line\n";
    const std::vector<MountEntry> mounts = ParseMountTable(text);
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[1].device, makedev(254, 0));
    EXPECT_EQ(mounts[1].root, "/srv/my share");
    EXPECT_EQ(mounts[1].mountPoint, "/mnt/with blank");
    EXPECT_EQ(mounts[1].type, "ext4"); // after the optional fields
}

TEST(FoldersLeftOut, MountsOfTheProtectedFolderOrAFolderInItAreProtected)
{
    FixtureTree tree;
    tree.mkdir("sys/share");
    tree.mkdir("mnt");
    const QByteArray sys = tree.root() + "sys";
    const dev_t disk = makedev(8, 1);
    const dev_t other = makedev(8, 2);
    // The mount point of each case is tree/mnt; the table says what is mounted there.
    struct Case {
        const char* what;
        std::vector<MountEntry> mounts;
        bool isProtected;
    } cases[] = {
        {"a folder in it",
         {{disk, "/", "/", "ext4"}, {disk, sys + "/share", tree.path("mnt"), "ext4"}},
         true},
        {"the folder itself",
         {{disk, "/", "/", "ext4"}, {disk, sys, tree.path("mnt"), "ext4"}},
         true},
        {"a folder whose name only begins like it",
         {{disk, "/", "/", "ext4"}, {disk, sys + "tem", tree.path("mnt"), "ext4"}},
         false},
        {"a folder above it",
         {{disk, "/", "/", "ext4"}, {disk, tree.root().chopped(1), tree.path("mnt"), "ext4"}},
         false},
        {"another file system",
         {{disk, "/", "/", "ext4"}, {other, sys, tree.path("mnt"), "ext4"}},
         false},
        // The folder is the top of a mount of its own: the table's roots are then relative to it.
        {"a mount of a folder in it, where it is mounted on its own",
         {{disk, "/", "/", "ext4"},
          {other, "/", sys, "ext4"},
          {other, "/share", tree.path("mnt"), "ext4"}},
         true},
    };
    for (const Case& c : cases) {
        const FoldersLeftOut leftOut(sys + '/', QByteArray(), c.mounts);
        EXPECT_EQ(leftOut.leavesOut(identityOf(tree.path("mnt")), "mnt", identityOf(tree.root())),
                  c.isProtected)
            << c.what;
        EXPECT_EQ(leftOut.refusalOf(tree.path("mnt/")) == FoldersLeftOut::Refusal::Protected,
                  c.isProtected)
            << c.what;
        EXPECT_EQ(leftOut.refusalOf(tree.path("sys/share/")), FoldersLeftOut::Refusal::Protected)
            << c.what;
    }
}

TEST(FoldersLeftOut, TrashNamesAreDigitsAfterTheDash)
{
    for (const char* name : {".Trash-0", ".Trash-1000"})
        EXPECT_TRUE(IsUserTrashName(name)) << name;
    for (const char* name : {".Trash-", ".Trash-10a", ".Trash", "Trash-1000", ".trash-1000"})
        EXPECT_FALSE(IsUserTrashName(name)) << name;
}
