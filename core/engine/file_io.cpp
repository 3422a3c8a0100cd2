#include "file_io.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace dedupix {

ssize_t ReadFully(int fd, void* buffer, std::size_t size, off_t offset)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return ssize_t(done);
}

namespace {

// The system's code and text when the failing call left one, else Qt's.
SaveFailure failureOf(int error, const QFileDevice& file)
{
    if (error != 0)
        return SaveFailure{error, QString::fromLocal8Bit(std::strerror(error))};
    return SaveFailure{static_cast<int>(file.error()), file.errorString()};
}

} // namespace

std::optional<SaveFailure> SaveWhole(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    // Unbuffered, so that a refused write shows here and not in a flush inside commit().
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failureOf(errno, file);
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        // A short write is no error to QSaveFile, which would then commit a cut-off file.
        const SaveFailure failure = failureOf(errno, file);
        file.cancelWriting();
        return failure;
    }
    errno = 0;
    if (!file.commit())
        return failureOf(errno, file);
    return std::nullopt;
}

} // namespace dedupix
