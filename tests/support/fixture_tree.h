#pragma once
// A small tree of files in a temporary folder, made by a test and removed with it.
#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>

namespace dedupix::test {

class FixtureTree {
public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    // The folder, ending in "/".
    QByteArray root() const { return m_root; }
    QByteArray path(const QByteArray& relative) const { return m_root + relative; }

    // Writes a file (folders are made as needed) and returns its full path.
    QByteArray write(const QByteArray& relative, const QByteArray& content);
    // A file of `size` bytes whose content is a pattern derived from `seed`.
    QByteArray writePattern(const QByteArray& relative, qint64 size, unsigned seed);
    QByteArray mkdir(const QByteArray& relative);
    void setModified(const QByteArray& relative, const QDateTime& when);

private:
    QTemporaryDir m_dir;
    QByteArray m_root;
};

// Content of `size` bytes, the same for the same seed.
QByteArray patternBytes(qint64 size, unsigned seed);

} // namespace dedupix::test
