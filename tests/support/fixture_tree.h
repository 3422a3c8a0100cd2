// SPDX-License-Identifier: MIT
#pragma once
// A small tree of files in a temporary folder, made by a test and removed with it.
#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace dedupix::test {

class FixtureTree {
public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    // The folder, ending in "/".
    QByteArray root() const { return m_root; }
    QByteArray path(const QByteArray& relative) const { return m_root + relative; }

    // Writes a file (folders are made as needed, at any depth) and returns its full path.
    QByteArray write(const QByteArray& relative, const QByteArray& content);
    // A file of `size` bytes whose content is a pattern derived from `seed`.
    QByteArray writePattern(const QByteArray& relative, qint64 size, unsigned seed);
    QByteArray mkdir(const QByteArray& relative);
    void setModified(const QByteArray& relative, const QDateTime& when);

private:
    QTemporaryDir m_dir;
    QByteArray m_root;
};

// Content of `size` bytes, the same for the same seed.
QByteArray patternBytes(qint64 size, unsigned seed);

// The names in a folder, sorted; none when it does not exist.
std::vector<QByteArray> FolderEntries(const QByteArray& folder);

// A relative path of `levels` nested folders with names of `length` characters, ending in "/":
// by default deeper than a whole path may be spelt (PATH_MAX).
QByteArray deepFolders(int levels = 40, int length = 120);

// open(2) and lstat(2) for absolute paths of any length: the folders are opened one at a time,
// so that tests can check files below folders deeper than PATH_MAX.
int openAnyDepth(const QByteArray& path, int flags, mode_t mode = 0);
bool lstatAnyDepth(const QByteArray& path, struct stat* st);
// Everything left to read from `fd`, which is closed afterwards.
QByteArray readAndClose(int fd);
// Everything written to a temporary stream (std::tmpfile()), which is closed afterwards.
QByteArray readBackAndClose(FILE* stream);

} // namespace dedupix::test
