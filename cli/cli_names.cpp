#include "cli_names.h"

#include <array>

namespace dedupix::cli {

namespace {

constexpr std::array<const char*, kResultListCount> kListIds{"zero", "dup", "name", "portions",
                                                             "errors"};

} // namespace

QByteArray ListId(int list)
{
    return kListIds[std::size_t(list)];
}

std::optional<int> SearchedListNamed(QByteArrayView name)
{
    const QByteArray lower = name.toByteArray().toLower();
    for (int list = 0; list < kResultListCount; ++list) {
        if (list != ReadErrorsList && lower == kListIds[std::size_t(list)])
            return list;
    }
    return std::nullopt;
}

} // namespace dedupix::cli
