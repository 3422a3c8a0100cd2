// SPDX-License-Identifier: MIT
#pragma once
// What reference rows do to the lists a search fills.
#include "result_row.h"

namespace dedupix {

// Leaves out of the four search lists every group made only of files of reference rows
// (nothing in it may be acted on) and, with `onlyWithReference`, every group without one. A
// zero-size file is a group of its own. The read-error report stays whole.
void KeepGroupsForReferences(ResultLists& lists, bool onlyWithReference);

} // namespace dedupix
