// SPDX-License-Identifier: MIT
#pragma once
// Kernel pseudo file systems (proc, sysfs, cgroup and the like): the walk never enters them,
// since their entries are not files. The mount table also tells which devices can be reached
// through more than one mount (bind mounts), where a file may have two paths.
#include <sys/types.h>

#include <unordered_map>
#include <unordered_set>

namespace dedupix {

class PseudoFileSystems {
public:
    PseudoFileSystems(); // reads the mount table once
    // `fd` is an open folder on device `device`.
    bool isPseudo(dev_t device, int fd);
    // True unless the mount table shows the device mounted exactly once; a device it does not
    // list (btrfs subvolumes, overlay layers) or a table that cannot be read count as shared.
    bool mayHaveSecondPaths(dev_t device) const;

private:
    std::unordered_set<dev_t> m_pseudoDevices;
    std::unordered_map<dev_t, int> m_mountCounts;
    bool m_tableRead = false;
    std::unordered_map<dev_t, bool> m_checked;
};

} // namespace dedupix
