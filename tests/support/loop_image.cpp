// SPDX-License-Identifier: MIT
#include "loop_image.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace dedupix::test {
namespace {

constexpr qint64 kMiB = qint64(1) << 20;

// The tools live in sbin, which an ordinary user's PATH may lack.
QString FindTool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

// Runs a tool; an empty text when it succeeded, else what went wrong. `output` gets its
// standard output.
QString Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return program + QStringLiteral(" did not finish: ") + process.errorString();
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + u' ' + arguments.join(u' ') + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(process.readAllStandardError().trimmed());
    return {};
}

qint64 DefaultSize(const QByteArray& kind)
{
    // mkfs.xfs refuses file systems under 300 MB; mkfs.btrfs wants about 114 MiB with its
    // default profiles.
    return kind == "xfs" ? 320 * kMiB : 300 * kMiB;
}

} // namespace

LoopImage::LoopImage(const QByteArray& kind, qint64 size, const QStringList& mkfsOptions)
{
    m_mounted = setUp(kind, size > 0 ? size : DefaultSize(kind), mkfsOptions);
}

bool LoopImage::setUp(const QByteArray& kind, qint64 size, const QStringList& mkfsOptions)
{
    if (::geteuid() != 0) {
        m_error = QStringLiteral("mounting a %1 image needs root").arg(QString::fromLatin1(kind));
        return false;
    }
    const QString mkfs = FindTool(QStringLiteral("mkfs.") + QString::fromLatin1(kind));
    if (mkfs.isEmpty()) {
        m_error = QStringLiteral("mkfs.%1 is not installed").arg(QString::fromLatin1(kind));
        return false;
    }
    const QString losetup = FindTool(QStringLiteral("losetup"));
    if (losetup.isEmpty()) {
        m_error = QStringLiteral("losetup is not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return false;
    }
    m_image = QFile::encodeName(m_dir.filePath(QStringLiteral("image")));
    const QByteArray mountPoint = QFile::encodeName(m_dir.filePath(QStringLiteral("mnt")));
    const int fd = ::open(m_image.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, size) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!sized || ::mkdir(mountPoint.constData(), 0755) != 0) {
        m_error = QStringLiteral("cannot make the image: ") +
                  QString::fromLocal8Bit(std::strerror(sized ? errno : error));
        return false;
    }

    // Quiet, and over whatever an earlier image left (mkfs.ext4 spells "force" -F).
    QStringList arguments{QStringLiteral("-q")};
    if (kind == "btrfs" || kind == "xfs")
        arguments << QStringLiteral("-f");
    else if (kind.startsWith("ext"))
        arguments << QStringLiteral("-F");
    // Debian's XFS has reflink on by default, older ones not: sharing data needs it.
    if (kind == "xfs")
        arguments << QStringLiteral("-m") << QStringLiteral("reflink=1");
    arguments << mkfsOptions << QFile::decodeName(m_image);
    m_error = Run(mkfs, arguments);
    if (!m_error.isEmpty())
        return false;

    QByteArray device;
    m_error = Run(losetup,
                  {QStringLiteral("--find"), QStringLiteral("--show"), QFile::decodeName(m_image)},
                  &device);
    if (!m_error.isEmpty())
        return false;
    m_device = device;
    if (::mount(m_device.constData(), mountPoint.constData(), kind.constData(), 0, nullptr) != 0) {
        m_error = QStringLiteral("mounting %1 on a loop device was refused: %2")
                      .arg(QString::fromLatin1(kind), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_mountPoint = mountPoint + '/';
    return true;
}

LoopImage::~LoopImage()
{
    if (m_mounted) {
        const QByteArray target = m_mountPoint.chopped(1);
        // A lazy unmount at worst takes it out of the tree at once, so that removing the
        // temporary folder below can never reach into the file system.
        if (::umount2(target.constData(), 0) != 0)
            ::umount2(target.constData(), MNT_DETACH);
    }
    if (!m_device.isEmpty())
        Run(FindTool(QStringLiteral("losetup")),
            {QStringLiteral("--detach"), QFile::decodeName(m_device)});
}

qint64 LoopImage::freeBytes() const
{
    const int fd = ::open(m_mountPoint.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::syncfs(fd);
    struct statfs fs;
    const bool read = ::fstatfs(fd, &fs) == 0;
    ::close(fd);
    return read ? qint64(fs.f_bavail) * qint64(fs.f_bsize) : -1;
}

} // namespace dedupix::test
