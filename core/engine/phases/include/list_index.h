#pragma once
// The five lists a search fills, by index.

namespace dedupix {

enum ResultListIndex {
    ZeroSizeList = 0,
    DuplicatesList = 1,
    SameNameList = 2,
    PortionsList = 3,
    ReadErrorsList = 4,
};
constexpr int kResultListCount = 5;

} // namespace dedupix
