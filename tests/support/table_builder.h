// SPDX-License-Identifier: MIT
#pragma once
// A file table made directly from paths, for testing the comparisons without a walk.
#include "file_table.h"

#include <QByteArray>

#include <vector>

namespace dedupix::test {

// Records in the given order, sizes read from the files, no groups.
FileTable MakeTable(const std::vector<QByteArray>& paths);

// The Group field of every record, in table order.
std::vector<std::int32_t> Groups(const FileTable& table);

} // namespace dedupix::test
