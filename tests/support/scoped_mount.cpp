// SPDX-License-Identifier: MIT
#include "scoped_mount.h"

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace dedupix::test {

// Mounts in the constructor and detaches in the destructor when that mount succeeded.
ScopedMount::ScopedMount(const QByteArray& source, const QByteArray& target, const char* type,
                         unsigned long flags, const char* data)
    : m_target(target)
{
    m_mounted = ::mount(source.constData(), target.constData(), type, flags, data) == 0;
    // Read right after the failed call, before another call can overwrite errno.
    m_error = m_mounted ? 0 : errno;
}

ScopedMount::~ScopedMount()
{
    if (m_mounted)
        ::umount2(m_target.constData(), MNT_DETACH);
}

const char* ScopedMount::error() const
{
    return std::strerror(m_error);
}

} // namespace dedupix::test
