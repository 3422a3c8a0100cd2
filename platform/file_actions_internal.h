// SPDX-License-Identifier: MIT
#pragma once
// Pieces the file actions share, and the top-folder Trash on its own so that tests can point it
// at a temporary folder instead of the top of a real file system.
#include "file_actions.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <utility>

#include <unistd.h>

namespace dedupix::platform::detail {

// A file descriptor that is closed when it goes out of scope, so early returns leak nothing.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and says whether the file system accepted it (NFS reports write errors here).
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    void reset()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }
    int m_fd;
};

// The system's text for an errno value.
QString ErrnoText(int error);

// A failed action: `what` ("Cannot move: ") followed by the reason.
ActionResult Failed(const QString& what, const QString& reason);
ActionResult FailedWithErrno(const QString& what, int error);


// Renames relative to folder descriptors (or AT_FDCWD) and never replaces an existing file.
// Where the file system lacks RENAME_NOREPLACE, link(2) + unlink(2) do the same, as link never
// replaces either. Returns 0 or the errno value.
int RenameAtNoReplace(int fromDir, const char* from, int toDir, const char* to);

// The folder part of a path, without its trailing "/" ("/" for the root, "." for a bare name).
QByteArray FolderOf(const QByteArray& path);

// Trashes the regular file at `absolutePath` (folders free of symlinks) into the Trash of
// `topdir`, the top folder of its file system: $topdir/.Trash/$uid when the administrator made
// a sticky $topdir/.Trash, else $topdir/.Trash-$uid.
ActionResult MoveToTopDirTrash(const QByteArray& absolutePath, const QByteArray& topdir);

} // namespace dedupix::platform::detail
