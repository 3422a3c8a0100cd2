// SPDX-License-Identifier: MIT
#include "path_row.h"

namespace dedupix {

QByteArray PathRow::fileSpec() const
{
    return folder + patterns.join(';');
}

PathRow PathRow::ofFileSpec(const QByteArray& spec)
{
    // This is -1 without a "/", which leaves the folder empty and all the text as patterns.
    const qsizetype slash = spec.lastIndexOf('/');
    PathRow row;
    row.folder = spec.first(slash + 1);
    // Empty pieces are kept, so fileSpec() gives back the same text.
    row.patterns = spec.sliced(slash + 1).split(';');
    return row;
}

} // namespace dedupix
