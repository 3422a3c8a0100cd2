// SPDX-License-Identifier: MIT
// Opening files below their folders' descriptors: the same files as by their paths, from any
// thread, and by their paths once the share of descriptors is taken.
#include "fixture_tree.h"
#include "folder_descriptors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

QByteArray contentAt(FolderDescriptors& folders, const QByteArray& path)
{
    const int fd = folders.open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd < 0 ? QByteArray("error ") + QByteArray::number(errno) : readAndClose(fd);
}

} // namespace

TEST(FolderDescriptors, OpenTheFilesTheirPathsNameFromAnyThread)
{
    FixtureTree tree;
    std::vector<QByteArray> paths;
    for (int k = 0; k < 40; ++k)
        paths.push_back(tree.write("f" + QByteArray::number(k % 7) + "/n" + QByteArray::number(k),
                                   "content " + QByteArray::number(k)));
    FolderDescriptors folders;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 40; ++k)
                wrong +=
                    contentAt(folders, paths[std::size_t(k)]) != "content " + QByteArray::number(k);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(folders.count(), 7u);

    // What is missing fails as open(2) would, and a missing folder is not kept.
    EXPECT_EQ(contentAt(folders, tree.path("f1/none")), "error " + QByteArray::number(ENOENT));
    EXPECT_EQ(contentAt(folders, tree.path("gone/n1")), "error " + QByteArray::number(ENOENT));
    EXPECT_EQ(folders.count(), 7u);
    // A link in the file's place is not followed.
    ASSERT_EQ(::symlink(paths[0].constData(), tree.path("f1/link").constData()), 0);
    EXPECT_EQ(contentAt(folders, tree.path("f1/link")), "error " + QByteArray::number(ELOOP));
}

TEST(FolderDescriptors, BeyondTheirShareFilesAreOpenedByPath)
{
    FixtureTree tree;
    std::vector<QByteArray> paths;
    for (int k = 0; k < 30; ++k)
        paths.push_back(tree.write("f" + QByteArray::number(k) + "/x", QByteArray::number(k)));
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = 64; // a share of 16 folders
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    FolderDescriptors folders;
    ::setrlimit(RLIMIT_NOFILE, &saved);
    for (int k = 0; k < 30; ++k)
        EXPECT_EQ(contentAt(folders, paths[std::size_t(k)]), QByteArray::number(k));
    EXPECT_EQ(folders.count(), 16u);
}
