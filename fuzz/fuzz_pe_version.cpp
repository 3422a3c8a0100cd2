// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the PE version reader: it must never read out of bounds, loop or crash.
// Seeds: fuzz/corpus/pe_version/ (valid PE32 and PE32+ images with a version resource).
// libFuzzer adds what it finds to the first folder it is given, so give it a scratch folder first:
//   fuzz_pe_version -max_total_time=600 scratch/ fuzz/corpus/pe_version/
#include "pe_version.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static_cast<void>(dedupix::PeFileVersionFromBytes(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size))));
    return 0;
}
