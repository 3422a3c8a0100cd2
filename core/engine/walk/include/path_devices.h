// SPDX-License-Identifier: MIT
#pragma once
// The device of each file the walk collected, found by where its path lies in the walk's arena:
// the paths of one folder lie side by side and nearly always share a device, so a table of a
// million files keeps a few runs of addresses instead of a number a file.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dedupix {

class PathDevices {
public:
    // The path at `path`, `length` bytes followed by its terminating zero, lies on `device`.
    // Paths are told in the order an arena hands them out.
    void note(const char* path, std::size_t length, std::uint64_t device);
    // Makes the runs ready to be searched; after the last note().
    void finish();
    // The device of a path told to note(), by its address; finish() first.
    std::uint64_t deviceOf(const char* path) const;
    std::size_t runCount() const { return m_runs.size(); }
    // Whether every path lies on one device, as in most searches; after finish().
    bool oneDevice() const { return m_oneDevice; }
    void clear();

private:
    struct Run {
        const char* start; // the run's first path; it reaches to the next run's start
        std::uint64_t device;
    };
    std::vector<Run> m_runs;
    const char* m_next = nullptr; // where a path that goes on with the last run starts
    bool m_oneDevice = true;
};

} // namespace dedupix
