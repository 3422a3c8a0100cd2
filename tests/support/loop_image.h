// SPDX-License-Identifier: MIT
#pragma once
// A file system of a given kind (btrfs, xfs, ...) made in a sparse image file, attached to a loop
// device and mounted in a temporary folder for one test; unmounted, detached and removed after
// it. Needs root, the mkfs tool and a free loop device; when anything is missing, ready() is
// false and error() says why, for GTEST_SKIP():
//     LoopImage image("btrfs");
//     if (!image.ready())
//         GTEST_SKIP() << image.error();
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace dedupix::test {

class LoopImage {
public:
    // `kind` names the mkfs tool (mkfs.<kind>) and the mount type. A size of 0 takes one big
    // enough for the kind's mkfs (300 MiB and more). `mkfsOptions` come before the image.
    explicit LoopImage(const QByteArray& kind, qint64 size = 0,
                       const QStringList& mkfsOptions = {});
    ~LoopImage();
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;

    bool ready() const { return m_mounted; }
    QString error() const { return m_error; }
    // The mounted folder, ending in "/".
    QByteArray mountPoint() const { return m_mountPoint; }
    QByteArray path(const QByteArray& relative) const { return m_mountPoint + relative; }
    QByteArray device() const { return m_device; }
    // Bytes free for an ordinary user, after writing out everything pending (syncfs), so that
    // a copy-on-write file system has committed what it freed.
    qint64 freeBytes() const;

private:
    bool setUp(const QByteArray& kind, qint64 size, const QStringList& mkfsOptions);

    QTemporaryDir m_dir;
    QByteArray m_image;
    QByteArray m_mountPoint;
    QByteArray m_device;
    bool m_mounted = false;
    QString m_error;
};

} // namespace dedupix::test
