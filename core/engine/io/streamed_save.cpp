// SPDX-License-Identifier: MIT
#include "streamed_save.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix {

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

} // namespace

StreamedSave::StreamedSave(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (isSpecialFile(path)) {
        // A pipe or a device has no "earlier file" to keep: the bytes go into it. No O_CREAT:
        // should the path have become a missing name since, nothing is made there.
        m_fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            fail(systemFailure(errno));
        return;
    }
    m_file = std::make_unique<QSaveFile>(fileName);
    // Unbuffered, so that a refused write shows here and not in a flush inside commit().
    errno = 0;
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(failureOf(errno, *m_file));
}

StreamedSave::~StreamedSave()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // QSaveFile removes its temporary file when it is destroyed uncommitted.
}

void StreamedSave::fail(const SaveFailure& failure)
{
    if (!m_failure)
        m_failure = failure;
    // A short write is no error to QSaveFile, which would otherwise commit a cut-off file.
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
}

bool StreamedSave::write(QByteArrayView bytes)
{
    if (m_failure)
        return false;
    if (bytes.isEmpty()) // an empty view may have no data at all
        return true;
    if (m_fd >= 0) {
        if (!WriteFully(m_fd, bytes.data(), std::size_t(bytes.size())))
            fail(systemFailure(errno));
    } else {
        errno = 0;
        if (m_file->write(bytes.data(), bytes.size()) != bytes.size())
            fail(failureOf(errno, *m_file));
    }
    return !m_failure;
}

std::optional<SaveFailure> StreamedSave::commit()
{
    if (m_fd >= 0) {
        // Some devices report a failed write only at the close.
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 && !m_failure && errno != EINTR)
            fail(systemFailure(errno));
        return m_failure;
    }
    if (m_failure)
        return m_failure;
    errno = 0;
    if (!m_file->commit())
        fail(failureOf(errno, *m_file));
    return m_failure;
}

} // namespace dedupix
