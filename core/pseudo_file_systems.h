#pragma once
// Kernel pseudo file systems (proc, sysfs, cgroup and the like): the walk never enters them,
// since their entries are not files.
#include <sys/types.h>

#include <unordered_map>
#include <unordered_set>

namespace dedupix {

class PseudoFileSystems {
public:
    PseudoFileSystems(); // reads the mount table once
    // `fd` is an open folder on device `device`.
    bool isPseudo(dev_t device, int fd);

private:
    std::unordered_set<dev_t> m_pseudoDevices;
    std::unordered_map<dev_t, bool> m_checked;
};

} // namespace dedupix
