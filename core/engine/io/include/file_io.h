// SPDX-License-Identifier: MIT
#pragma once
// Moving whole runs of bytes, as several parts of the program share it.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

#include <sys/types.h>

namespace dedupix {

// Reads `size` bytes at `offset`, fewer only where the file ends; -1 with errno on an error.
ssize_t ReadFully(int fd, void* buffer, std::size_t size, off_t offset);

// Writes all `size` bytes, going on after a short write; false with errno on an error.
bool WriteFully(int fd, const char* bytes, std::size_t size);

struct SaveFailure {
    int code;       // the errno value, or Qt's file error where the system gave none
    QString reason; // the system's text, or Qt's
};

// Writes `bytes` to `fileName` through a temporary file that replaces it only when every byte
// was written: a failure (a full disk included) leaves an earlier file as it was. A path that
// names something other than a regular file or a folder (a named pipe, a device such as
// /dev/null, /dev/stdout) is written into as it is and never replaced by a file.
std::optional<SaveFailure> SaveWhole(const QString& fileName, const QByteArray& bytes);

} // namespace dedupix
