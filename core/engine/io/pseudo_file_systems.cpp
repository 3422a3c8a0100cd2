// SPDX-License-Identifier: MIT
#include "pseudo_file_systems.h"

#include "mount_table.h"

#include <QByteArray>
#include <QList>

#include <sys/statfs.h>

namespace dedupix {
namespace {

bool isPseudoType(const QByteArray& type)
{
    static const QList<QByteArray> types = {
        "proc",     "sysfs",       "devtmpfs", "devpts",    "cgroup",     "cgroup2",  "debugfs",
        "tracefs",  "securityfs",  "pstore",   "bpf",       "configfs",   "fusectl",  "mqueue",
        "efivarfs", "binfmt_misc", "nsfs",     "selinuxfs", "rpc_pipefs", "hugetlbfs"};
    return types.contains(type);
}

// Fallback for devices the mount table did not mark. devtmpfs, rpc_pipefs and hugetlbfs have no
// case here, so only the table can identify them.
bool isPseudoMagic(long magic)
{
    // Where long has 32 bits, a magic such as 0xcafe4a11 arrives negative; the cast lets it match
    // its label.
    switch (static_cast<unsigned long>(magic)) {
    case 0x9fa0:     // proc
    case 0x62656572: // sysfs
    case 0x1cd1:     // devpts
    case 0x27e0eb:   // cgroup
    case 0x63677270: // cgroup2
    case 0x64626720: // debugfs
    case 0x74726163: // tracefs
    case 0x73636673: // securityfs
    case 0x6165676c: // pstore
    case 0xcafe4a11: // bpf
    case 0x62656570: // configfs
    case 0x65735543: // fusectl
    case 0x19800202: // mqueue
    case 0xde5e81e4: // efivarfs
    case 0x42494e4d: // binfmt_misc
    case 0x6e736673: // nsfs
    case 0xf97cff8c: // selinuxfs
        return true;
    default: return false;
    }
}

} // namespace

PseudoFileSystems::PseudoFileSystems()
{
    const auto mounts = ReadMountTable();
    if (!mounts)
        return;
    m_tableRead = true;
    for (const MountEntry& mount : *mounts) {
        // A bind mount repeats its device, so a file system mounted at two places counts 2.
        ++m_mountCounts[mount.device];
        if (isPseudoType(mount.type))
            m_pseudoDevices.insert(mount.device);
    }
}

// False only when the table was read and lists the device exactly once; an unread table or
// unlisted device gives true, since a second path cannot be ruled out.
bool PseudoFileSystems::mayHaveSecondPaths(dev_t device) const
{
    if (!m_tableRead)
        return true;
    const auto found = m_mountCounts.find(device);
    return found == m_mountCounts.end() || found->second != 1;
}

bool PseudoFileSystems::isPseudo(dev_t device, int fd)
{
    if (m_pseudoDevices.count(device))
        return true;
    const auto known = m_checked.find(device);
    if (known != m_checked.end())
        return known->second;
    struct statfs info {};
    // A failed fstatfs counts as not pseudo, and that answer is kept too: later calls for the
    // device ignore their fd.
    const bool pseudo = ::fstatfs(fd, &info) == 0 && isPseudoMagic(info.f_type);
    m_checked.emplace(device, pseudo);
    return pseudo;
}

} // namespace dedupix
