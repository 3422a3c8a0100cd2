// SPDX-License-Identifier: MIT
#pragma once
// The mounts of this process as /proc/self/mountinfo lists them.
#include <QByteArray>
#include <QByteArrayView>

#include <sys/types.h>

#include <optional>
#include <vector>

namespace dedupix {

struct MountEntry {
    dev_t device = 0;
    QByteArray root;       // the mounted folder within its file system: "/" or deeper for binds
    QByteArray mountPoint; // where it is mounted
    QByteArray type;       // "ext4", "proc", ...
};

// In the table's order (a later mount on the same point covers an earlier one); nothing when the
// table cannot be read.
std::optional<std::vector<MountEntry>> ReadMountTable();
// Parses the text of a mountinfo file.
std::vector<MountEntry> ParseMountTable(const QByteArray& text);

// Whether `path` is `folder` or lies below it; both absolute, without a trailing "/".
bool IsAtOrBelow(QByteArrayView path, QByteArrayView folder);

} // namespace dedupix
