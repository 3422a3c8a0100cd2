#include "unprivileged.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace dedupix::test {

namespace {
constexpr uid_t kNobody = 65534;
}

AsUnprivilegedUser::AsUnprivilegedUser()
{
    if (::geteuid() != 0)
        return;
    if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) {
        m_failure = QStringLiteral("cannot act as uid 65534: ") + QString::fromLocal8Bit(
                                                                      std::strerror(errno));
        ::setegid(0);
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

QStringList UnprivilegedLauncher(QString* failure)
{
    if (::geteuid() != 0)
        return {};
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        *failure = QStringLiteral("setpriv is not installed, and as root no folder is unreadable");
        return {};
    }
    return {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups")};
}

} // namespace dedupix::test
