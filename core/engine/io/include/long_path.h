// SPDX-License-Identifier: MIT
#pragma once
// Paths of any length. The walk reaches folders deeper than a path can be spelt in one system
// call (PATH_MAX), so everything that later opens, dates or changes a listed file goes through
// here: a folder descriptor and a last name for the *at calls.
#include <QByteArray>
#include <QByteArrayView>

#include <sys/stat.h>
#include <sys/types.h>

namespace dedupix {

class PathAt {
public:
    // A path that fits is used as it is, relative to AT_FDCWD. A longer one: the leading folders
    // that fit are opened by their path (links followed, as the root of a walk is), each folder
    // after them on its own without following a link, as the walk went down.
    explicit PathAt(QByteArrayView path);
    ~PathAt();
    PathAt(const PathAt&) = delete;
    PathAt& operator=(const PathAt&) = delete;

    // False when a folder on the way could not be opened; error() tells why.
    bool ok() const { return m_error == 0; }
    int error() const { return m_error; }
    // The folder to pass to the *at calls: AT_FDCWD, an open folder, or -1 when !ok().
    int dir() const { return m_dir; }
    // The whole path when it fits, else its last name ("." for a path that ends in "/").
    const char* name() const { return m_name.constData(); }

private:
    int m_dir;
    int m_error = 0;
    QByteArray m_name;
};

// open(2) for a path of any length; -1 with errno set on failure.
int OpenAnyLength(QByteArrayView path, int flags, mode_t mode = 0);
// fstatat(2) for a path of any length (flags: 0 or AT_SYMLINK_NOFOLLOW); 0, or -1 with errno.
int StatAnyLength(QByteArrayView path, struct stat* st, int flags);

// The absolute path of a folder with its links resolved, as realpath(3) gives it, for a folder
// of any length; empty with errno set on failure. Beyond what fits in one call the folders are
// kept as written: PathAt opens them without following links.
QByteArray RealFolderPath(QByteArrayView folder);

} // namespace dedupix
