// SPDX-License-Identifier: MIT
#include "cli_names.h"

namespace dedupix::cli {

namespace {

constexpr PerList<const char*> kListIds{"zero", "dup", "name", "portions", "errors"};

} // namespace

QByteArray ListId(ListKind list)
{
    return kListIds[list];
}

std::optional<ListKind> SearchedListNamed(QByteArrayView name)
{
    const QByteArray lower = name.toByteArray().toLower();
    for (ListKind list : kAllLists) {
        if (list != ListKind::ReadErrors && lower == kListIds[list])
            return list;
    }
    return std::nullopt;
}

} // namespace dedupix::cli
