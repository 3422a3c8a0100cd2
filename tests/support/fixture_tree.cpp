#include "fixture_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

namespace dedupix::test {

FixtureTree::FixtureTree()
{
    if (!m_dir.isValid())
        ADD_FAILURE() << "cannot make a temporary folder";
    m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath()) + '/';
}

namespace {

// Byte-wise, so that folder names that are not valid UTF-8 work.
void makeFolders(const QByteArray& full)
{
    for (qsizetype slash = full.indexOf('/', 1); slash > 0; slash = full.indexOf('/', slash + 1))
        ::mkdir(full.left(slash).constData(), 0755);
    ::mkdir(full.constData(), 0755);
}

int removeEntry(const char* path, const struct stat*, int type, FTW*)
{
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

} // namespace

FixtureTree::~FixtureTree()
{
    // QTemporaryDir cannot remove names that are not valid UTF-8; nftw works on bytes.
    ::nftw(m_root.constData(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
}

QByteArray FixtureTree::mkdir(const QByteArray& relative)
{
    const QByteArray full = path(relative);
    makeFolders(full);
    return full;
}

QByteArray FixtureTree::write(const QByteArray& relative, const QByteArray& content)
{
    const QByteArray full = path(relative);
    makeFolders(full.left(full.lastIndexOf('/')));
    // Raw open(2): names that are not valid UTF-8 must survive unchanged.
    const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "cannot write " << full.constData();
        return full;
    }
    qint64 done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return full;
}

QByteArray FixtureTree::writePattern(const QByteArray& relative, qint64 size, unsigned seed)
{
    return write(relative, patternBytes(size, seed));
}

void FixtureTree::setModified(const QByteArray& relative, const QDateTime& when)
{
    const QByteArray full = path(relative);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = when.toSecsSinceEpoch();
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, full.constData(), times, AT_SYMLINK_NOFOLLOW);
}

QByteArray patternBytes(qint64 size, unsigned seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 12345u;
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

} // namespace dedupix::test
