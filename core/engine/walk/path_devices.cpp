// SPDX-License-Identifier: MIT
#include "path_devices.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace dedupix {

void PathDevices::note(const char* path, std::size_t length, std::uint64_t device)
{
    // A run is paths side by side on one device: a path elsewhere (a new block of the arena) or
    // on another device starts the next.
    if (m_runs.empty() || path != m_next || m_runs.back().device != device) {
        m_oneDevice = m_oneDevice && (m_runs.empty() || m_runs.front().device == device);
        m_runs.push_back(Run{path, device});
    }
    m_next = path + length + 1;
}

void PathDevices::finish()
{
    // Runs never overlap, but the arena's blocks lie anywhere in memory.
    std::sort(m_runs.begin(), m_runs.end(), [](const Run& a, const Run& b) {
        return std::less<const char*>()(a.start, b.start);
    });
}

std::uint64_t PathDevices::deviceOf(const char* path) const
{
    if (m_oneDevice && !m_runs.empty())
        return m_runs.front().device;
    const auto after =
        std::upper_bound(m_runs.begin(), m_runs.end(), path, [](const char* p, const Run& run) {
            return std::less<const char*>()(p, run.start);
        });
    return after == m_runs.begin() ? 0 : std::prev(after)->device;
}

void PathDevices::clear()
{
    m_runs = {};
    m_next = nullptr;
    m_oneDevice = true;
}

} // namespace dedupix
