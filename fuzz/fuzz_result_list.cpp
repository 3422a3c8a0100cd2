// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the result-list loader as the content of a file: it must fail with a
// message or load, never read out of bounds, loop or crash. Seeds: fuzz/corpus/result_list/.
#include "result_list_file.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// One file in memory, rewritten for every input: the loader opens it by name like any file.
int memoryFile()
{
    static const int fd = [] {
        const int made = ::memfd_create("fuzz_result_list", MFD_CLOEXEC);
        if (made < 0)
            std::abort();
        return made;
    }();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memoryFile();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size))
        std::abort();
    static const QString name = QStringLiteral("/proc/self/fd/") + QString::number(fd);
    dedupix::SearchSession session;
    const dedupix::ResultFileMessage loaded = dedupix::LoadResultList(name, session);
    // A message quotes at most a short piece of a line, however long the line.
    if (loaded.text.size() > 1000)
        std::abort();
    return 0;
}
