// SPDX-License-Identifier: MIT
#include "unprivileged.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace dedupix::test {

namespace {
// Takes root's rights away from tests that need an unreadable folder, in two ways: a switch of
// this process's effective ids, undone by the destructor, and a setpriv prefix for a child
// process. Neither changes anything when the process is not root.
constexpr uid_t kNobody = 65534;
}

AsUnprivilegedUser::AsUnprivilegedUser()
{
    if (::geteuid() != 0)
        return;
    // The group goes first: once seteuid() has succeeded, the process may no longer take a foreign
    // gid.
    if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) {
        m_failure = QStringLiteral("cannot act as uid 65534: ") +
                    QString::fromLocal8Bit(std::strerror(errno));
        // Undoes a setegid() that went through before seteuid() failed; the ids are still root's.
        if (::setegid(0) != 0)
            std::abort();
        return;
    }
    m_switched = true;
}

AsUnprivilegedUser::~AsUnprivilegedUser()
{
    if (!m_switched)
        return;
    // The real ids stayed root's, so the way back is open.
    if (::seteuid(0) != 0 || ::setegid(0) != 0)
        std::abort();
}

TreeWithLockedFolder::TreeWithLockedFolder()
{
    tree.write("open/a.txt", "same");
    tree.write("open/b.txt", "same");
    tree.write("locked/c.txt", "same");
    // Locked after the writes, as mode 000 would keep an ordinary user from creating locked/c.txt.
    if (::chmod(tree.root().constData(), 0755) != 0 ||
        ::chmod(tree.path("locked").constData(), 0) != 0)
        ADD_FAILURE() << "cannot set the modes of the tree: " << std::strerror(errno);
}

QStringList UnprivilegedLauncher(QString* failure)
{
    if (::geteuid() != 0)
        return {};
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        *failure = QStringLiteral("setpriv is not installed, and as root no folder is unreadable");
        return {};
    }
    // Without --clear-groups the child would keep root's supplementary groups.
    return {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups")};
}

} // namespace dedupix::test
