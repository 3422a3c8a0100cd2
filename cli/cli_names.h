// SPDX-License-Identifier: MIT
#pragma once
// The names the command line gives the lists: --types and --list take them, and the JSON
// document calls its lists by them, so that a script uses one vocabulary. A search type makes
// the list of the same number.
#include "list_index.h"
#include "picture_hash.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace dedupix::cli {

// "zero", "dup", "name", "portions", "errors", "similar".
QByteArray ListId(ListKind list);

// The list of a name that --types and --list take (any letter case; the read-error list has no
// search type); nothing for any other text.
std::optional<ListKind> SearchedListNamed(QByteArrayView name);

// The similarity --similarity takes: a step's name ("very-high", "high", "medium", "low", any
// letter case) or a whole percentage from 0 to 100; nothing for any other text.
std::optional<int> SimilarityNamed(QByteArrayView text);
QByteArray SimilarityStepId(SimilarityStep step);

} // namespace dedupix::cli
