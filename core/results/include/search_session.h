// SPDX-License-Identifier: MIT
#pragma once
// What a result-list file holds: the criteria of a search and its result lists.
#include "path_row.h"
#include "result_row.h"

namespace dedupix {

struct SearchSession {
    SearchCriteria criteria;
    ResultLists lists;
};

} // namespace dedupix
