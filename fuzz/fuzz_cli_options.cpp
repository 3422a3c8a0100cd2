// SPDX-License-Identifier: MIT
// Feeds arbitrary arguments to dedupix-cli's option parser: the input is split into arguments at
// NUL bytes. It must accept or refuse them with a message, never crash. Seeds:
// fuzz/corpus/cli_options/.
#include "cli_options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<QByteArray> args;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& arg : input.split('\0'))
        args.push_back(arg);
    const dedupix::cli::CliParseResult parsed = dedupix::cli::ParseCommandLine(args, "/fuzz/");
    if (!parsed.options && parsed.error.isEmpty())
        std::abort(); // a refusal always says why
    return 0;
}
