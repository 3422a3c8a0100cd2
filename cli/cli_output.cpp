// SPDX-License-Identifier: MIT
#include "cli_output.h"

#include <cerrno>
#include <cstring>

namespace dedupix::cli {

bool CheckedOutput::write(QByteArrayView bytes)
{
    if (m_error != 0)
        return false;
    errno = 0;
    const std::size_t size = std::size_t(bytes.size());
    // An empty view may have no data at all, which fwrite must not be given.
    const bool written = size == 0 || std::fwrite(bytes.data(), 1, size, m_stream) == size;
    if (!written || std::fflush(m_stream) != 0) {
        m_error = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

QString OutputFailedText(int error)
{
    return QStringLiteral("dedupix-cli: Cannot write to standard output: ") +
           QString::fromLocal8Bit(std::strerror(error));
}

int CloseOutputStream(FILE* stream)
{
    const bool reported = std::ferror(stream) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stream) != 0;
    // EBADF: standard output was closed before the program started, and nothing was written.
    if (reported || !closeFailed || errno == EBADF)
        return 0;
    return errno != 0 ? errno : EIO;
}

} // namespace dedupix::cli
