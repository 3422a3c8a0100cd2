#include "file_io.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

bool WriteFully(int fd, const char* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // nothing taken and no reason given: would loop for ever
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

namespace {

SaveFailure systemFailure(int error)
{
    return SaveFailure{error, QString::fromLocal8Bit(std::strerror(error))};
}

// The system's code and text when the failing call left one, else Qt's.
SaveFailure failureOf(int error, const QFileDevice& file)
{
    if (error != 0)
        return systemFailure(error);
    return SaveFailure{static_cast<int>(file.error()), file.errorString()};
}

// Whether the path names something that exists and is neither a regular file nor a folder.
// A folder is left to QSaveFile, whose refusal names it.
bool isSpecialFile(const QByteArray& path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// A pipe or a device has no "earlier file" to keep: the bytes go into it, and its close is
// checked too, since some devices report a failed write only there.
std::optional<SaveFailure> writeInto(const QByteArray& path, const QByteArray& bytes)
{
    // No O_CREAT: should the path have become a missing name since, nothing is made there.
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return systemFailure(errno);
    const bool written = WriteFully(fd, bytes.constData(), std::size_t(bytes.size()));
    const int writeError = errno;
    if (::close(fd) != 0 && written && errno != EINTR)
        return systemFailure(errno);
    if (!written)
        return systemFailure(writeError);
    return std::nullopt;
}

} // namespace

std::optional<SaveFailure> SaveWhole(const QString& fileName, const QByteArray& bytes)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (isSpecialFile(path))
        return writeInto(path, bytes);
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
