#pragma once
// Comparing file names as names: without regard to letter case.
#include <QByteArray>
#include <QByteArrayView>

namespace dedupix {

// -1, 0 or 1. Names are compared case-folded; names that are not valid UTF-8 are told apart
// by their bytes, so two different undecodable names never count as the same name.
int CompareNamesIgnoringCase(QByteArrayView a, QByteArrayView b);

// A key whose plain byte order sorts names without regard to case: two keys are equal exactly
// when CompareNamesIgnoringCase calls the names equal. For sorting many names at once.
QByteArray NameSortKey(QByteArrayView name);

} // namespace dedupix
