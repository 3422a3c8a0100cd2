// SPDX-License-Identifier: MIT
#pragma once
// A second look at two files right before one of them goes: are the first `length` bytes of
// both equal, read now, byte for byte? A verification that trusts size and time only once let a
// peer delete a modified duplicate.
#include "file_stamp.h"

#include <QByteArrayView>

#include <cstdint>

namespace dedupix {

struct ContentCheck {
    enum class Outcome {
        Equal,
        Differ,
        SameFile, // two names of one file: no copy of the other at all
        Changed,  // written to while it was read
        Failed,   // could not be opened or read (error says why), or not a regular file
    };
    Outcome outcome = Outcome::Failed;
    int error = 0;
    // The files as they were opened; the caller checks that their paths still name them.
    FileStamp first, second;
};

// Compares bytes [0, length) of the files at `first` and `second` (any length of path; links at
// the end are not followed). Both must be regular files of at least `length` bytes.
ContentCheck CompareLeadingBytes(QByteArrayView first, QByteArrayView second, std::int64_t length);

} // namespace dedupix
