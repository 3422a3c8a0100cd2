#pragma once
// Two ways of moving whole runs of bytes that several parts of the program share.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

#include <sys/types.h>

namespace dedupix {

// Reads `size` bytes at `offset`, fewer only where the file ends; -1 with errno on an error.
ssize_t ReadFully(int fd, void* buffer, std::size_t size, off_t offset);

struct SaveFailure {
    int code;       // the errno value, or Qt's file error where the system gave none
    QString reason; // the system's text, or Qt's
};

// Writes `bytes` to `fileName` through a temporary file that replaces it only when every byte
// was written: a failure (a full disk included) leaves an earlier file as it was.
std::optional<SaveFailure> SaveWhole(const QString& fileName, const QByteArray& bytes);

} // namespace dedupix
