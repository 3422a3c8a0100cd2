// SPDX-License-Identifier: MIT
#include "folder_descriptors.h"

#include <mutex>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace dedupix {

// Keeps one descriptor per folder in a map shared by threads, so that files are opened by name
// below it. open() searches under a shared lock, then under an exclusive one to add a missing
// folder, and otherwise uses the whole path. Entries stay until the destructor closes them, so a
// descriptor remains usable after the lock is released.
FolderDescriptors::FolderDescriptors()
{
    rlimit limit{};
    // A limit of 1024 allows 256 folders; if the call fails, the budget keeps its 0 and files open
    // by their whole paths.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
        m_budget = limit.rlim_cur == RLIM_INFINITY ? 65536 : std::size_t(limit.rlim_cur / 4);
}

FolderDescriptors::~FolderDescriptors()
{
    for (const auto& [folder, fd] : m_folders)
        ::close(fd);
}

std::size_t FolderDescriptors::count() const
{
    std::shared_lock lock(m_mutex);
    return m_folders.size();
}

int FolderDescriptors::open(QByteArrayView path, int flags)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return ::open(path.data(), flags);
    const std::string_view folder(path.data(), std::size_t(slash));
    const char* name = path.data() + slash + 1;
    int folderFd = -1;
    {
        std::shared_lock lock(m_mutex);
        const auto found = m_folders.find(folder);
        if (found != m_folders.end())
            folderFd = found->second;
    }
    if (folderFd < 0) {
        std::unique_lock lock(m_mutex);
        // Another thread may have added the folder between the two locks; without this second look
        // it would be opened twice and the descriptor that emplace turns down would leak.
        const auto found = m_folders.find(folder);
        if (found != m_folders.end()) {
            folderFd = found->second;
        } else if (m_folders.size() < m_budget) {
            // O_PATH: the folder is only a place to open from, so no read permission is needed.
            folderFd = ::open(std::string(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folderFd >= 0)
                m_folders.emplace(folder, folderFd);
        }
    }
    return folderFd >= 0 ? ::openat(folderFd, name, flags) : ::open(path.data(), flags);
}

} // namespace dedupix
