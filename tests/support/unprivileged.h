// SPDX-License-Identifier: MIT
#pragma once
// A folder locked away (mode 000) bars only a user the permission checks apply to; root passes
// every check. Tests that need such a folder run the walk as "nobody" when they run as root.
#include "fixture_tree.h"

#include <QString>
#include <QStringList>

namespace dedupix::test {

// Within its lifetime this process acts as uid and gid 65534 when it was root, and as itself
// otherwise. Start it before the walk starts its threads, which take the ids they start with.
class AsUnprivilegedUser {
public:
    AsUnprivilegedUser();
    ~AsUnprivilegedUser();
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;
    // Empty when the switch worked (or was not needed); otherwise why not.
    QString failure() const { return m_failure; }

private:
    bool m_switched = false;
    QString m_failure;
};

// Two files of the same content in "open/", and "locked/" (mode 000) with a file in it; the
// tree's own folder is open to everyone, so that "nobody" can come in.
struct TreeWithLockedFolder {
    FixtureTree tree;
    TreeWithLockedFolder();
};

// A command that runs another one as uid and gid 65534 when this process is root ("setpriv
// ..."), or nothing when it is not; `failure` says why there is none to be had.
QStringList UnprivilegedLauncher(QString* failure);

} // namespace dedupix::test
