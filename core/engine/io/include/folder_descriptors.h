// SPDX-License-Identifier: MIT
#pragma once
// Descriptors of the folders a search reads files in. A file is then opened by its name below
// its folder's descriptor, and the system does not look its whole path up again, folder by
// folder, for every file.
#include <QByteArrayView>

#include <cstddef>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dedupix {

class FolderDescriptors {
public:
    FolderDescriptors(); // may keep a quarter of the process's descriptors
    ~FolderDescriptors();
    FolderDescriptors(const FolderDescriptors&) = delete;
    FolderDescriptors& operator=(const FolderDescriptors&) = delete;

    // Opens `path` (absolute, followed by a terminating zero) with `flags` below its folder's
    // descriptor, opening that on first use; by the whole path once the share of descriptors is
    // taken or when the folder cannot be opened. Safe on any thread; returns the descriptor or
    // -1 with errno set, as open(2) does.
    int open(QByteArrayView path, int flags);

    std::size_t count() const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept
        {
            return std::hash<std::string_view>()(s);
        }
    };
    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_folders;
    std::size_t m_budget = 0;
};

} // namespace dedupix
