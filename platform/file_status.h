// SPDX-License-Identifier: MIT
#pragma once
// What the window reads about a single file: whether a name exists, its status for the
// properties dialog, and the bytes of a small file for the preview. Links are never followed;
// paths of any length work.
#include <QByteArray>
#include <QString>

#include <optional>

namespace dedupix::platform {

struct FileStatus {
    qint64 size = 0;
    // Seconds since the epoch; empty where the file system keeps no such time.
    std::optional<qint64> modified, accessed, created;
    QString owner;     // "user / group", names where the system knows them, else numbers
    unsigned mode = 0; // permission bits (07777)
};

struct FileStatusResult {
    std::optional<FileStatus> status;
    QString error; // the system's reason, when there is no status
};

FileStatusResult ReadFileStatus(const QByteArray& path);

// Whether something (a file, a folder, a link) has that path.
bool FileExists(const QByteArray& path);

// The whole content of a regular file smaller than `limit` bytes; empty for anything else or
// when it cannot be read. Never waits on a pipe.
QByteArray ReadSmallFile(const QByteArray& path, qint64 limit);

} // namespace dedupix::platform
