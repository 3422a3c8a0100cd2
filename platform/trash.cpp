// SPDX-License-Identifier: MIT
// The freedesktop.org Trash, on the file system's bytes: the home Trash under $XDG_DATA_HOME for
// files on its file system, else the Trash in the top folder of the file's own file system.
#include "file_actions.h"

#include "file_actions_internal.h"
#include "file_io.h"
#include "long_path.h"
#include "path_helpers.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <ctime>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix::platform {
namespace {

using detail::Fd;

constexpr int kMaxEntryTries = 10000;
// Room for a ".NNNNN" suffix and ".trashinfo" within one file name.
constexpr qsizetype kMaxEntryBase = NAME_MAX - 16;

ActionResult Failure(const QString& reason)
{
    return detail::Failed(QStringLiteral("Cannot move to the Trash: "), reason);
}

ActionResult ErrnoFailure(int error)
{
    return detail::FailedWithErrno(QStringLiteral("Cannot move to the Trash: "), error);
}

QByteArray Join(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// ---- Trash folders --------------------------------------------------------------------------

// An open Trash: the folder descriptors keep symlinks swapped in later from redirecting us.
struct TrashFolders {
    QByteArray path; // the Trash folder itself
    Fd files;
    Fd info;
    QString error; // why the Trash cannot be used, when info is not valid
};

// Why a Trash folder did not open; O_NOFOLLOW reports a symlink only as ENOTDIR or ELOOP.
QString OpenError(int parent, const QByteArray& path, int error)
{
    struct stat st;
    if (::fstatat(parent, GetFileName(path).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
        return QStringLiteral("'%1' is a symbolic link").arg(QFile::decodeName(path));
    return detail::ErrnoText(error);
}

// A folder below `parent`, made 0700 when missing. Never reached through a symlink and ours
// only, so that nobody else can read what goes in or swap the folder for another.
Fd OpenOwnFolder(int parent, const QByteArray& path, QString* error)
{
    const QByteArray name = GetFileName(path);
    if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = detail::ErrnoText(errno);
        return Fd();
    }
    Fd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        *error = OpenError(parent, path, errno);
        return Fd();
    }
    if (st.st_uid != ::getuid()) {
        *error = QStringLiteral("'%1' belongs to another user").arg(QFile::decodeName(path));
        return Fd();
    }
    return fd;
}

// The Trash folder `name` below `parent`, with its files/ and info/ folders.
TrashFolders OpenTrash(int parent, const QByteArray& parentPath, const QByteArray& name)
{
    TrashFolders trash;
    trash.path = Join(parentPath, name);
    const Fd top = OpenOwnFolder(parent, trash.path, &trash.error);
    if (!top.valid())
        return trash;
    trash.files = OpenOwnFolder(top.get(), trash.path + "/files", &trash.error);
    if (trash.files.valid())
        trash.info = OpenOwnFolder(top.get(), trash.path + "/info", &trash.error);
    return trash;
}

// $XDG_DATA_HOME, or ~/.local/share when it is unset or relative (relative values are invalid).
QByteArray DataHome()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (xdg.startsWith('/'))
        return xdg;
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd* user = ::getpwuid(::getuid()))
            home = user->pw_dir;
    }
    return home + "/.local/share";
}

// Like mkdir -p; what fails shows when the folder is opened.
void MakeFolders(const QByteArray& path)
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    ::mkdir(path.constData(), 0700);
}

TrashFolders OpenHomeTrash(const QByteArray& dataHome)
{
    MakeFolders(dataHome);
    // The data folder is the user's own setting and may well be reached through a symlink.
    const Fd parent(::open(dataHome.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
        TrashFolders trash;
        trash.error = detail::ErrnoText(errno);
        return trash;
    }
    return OpenTrash(parent.get(), dataHome, QByteArrayLiteral("Trash"));
}

TrashFolders OpenTopDirTrash(const QByteArray& topdir)
{
    const Fd top(::open(topdir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid()) {
        TrashFolders trash;
        trash.error = detail::ErrnoText(errno);
        return trash;
    }
    const QByteArray uid = QByteArray::number(::getuid());
    // A shared $topdir/.Trash counts only as a real folder with the sticky bit, where users
    // cannot remove or rename each other's entries.
    const Fd shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (shared.valid() && ::fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX)) {
        TrashFolders trash = OpenTrash(shared.get(), Join(topdir, ".Trash"), uid);
        if (trash.info.valid())
            return trash;
    }
    return OpenTrash(top.get(), topdir, ".Trash-" + uid);
}

// ---- Entries --------------------------------------------------------------------------------

QByteArray DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    const std::size_t size = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return QByteArray(text, qsizetype(size));
}

QByteArray InfoText(const QByteArray& originalPath)
{
    return "[Trash Info]\nPath=" + originalPath.toPercentEncoding("/") +
           "\nDeletionDate=" + DeletionDate() + '\n';
}

// Long names are cut so that "<name>.NNNNN.trashinfo" still fits; the cut never splits a UTF-8
// sequence. The full name stays in the Path line.
QByteArray EntryBase(const QByteArray& name)
{
    if (name.size() <= kMaxEntryBase)
        return name;
    qsizetype cut = kMaxEntryBase;
    while (cut > 0 && (uchar(name.at(cut)) & 0xC0) == 0x80)
        --cut;
    return name.left(cut);
}

// 0, or the errno value; EEXIST means the name is taken.
int WriteInfo(int infoFolder, const QByteArray& name, const QByteArray& text)
{
    Fd fd(::openat(infoFolder, name.constData(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid())
        return errno;
    if (WriteFully(fd.get(), text.constData(), std::size_t(text.size())) && fd.close())
        return 0;
    const int error = errno;
    ::unlinkat(infoFolder, name.constData(), 0);
    return error;
}

// The .trashinfo is made first, with O_EXCL: that claims the entry name against anyone trashing
// at the same moment. Only then does the file move in, and never over an existing entry.
ActionResult PutInTrash(const TrashFolders& trash, const QByteArray& path,
                        const QByteArray& originalPath)
{
    const QByteArray info = InfoText(originalPath);
    const QByteArray base = EntryBase(GetFileName(path));
    const PathAt source(path);
    if (!source.ok())
        return ErrnoFailure(source.error());
    for (int n = 1; n <= kMaxEntryTries; ++n) {
        const QByteArray entry = n == 1 ? base : base + '.' + QByteArray::number(n);
        const QByteArray infoName = entry + ".trashinfo";
        int error = WriteInfo(trash.info.get(), infoName, info);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return ErrnoFailure(error);
        error = detail::RenameAtNoReplace(source.dir(), source.name(), trash.files.get(),
                                          entry.constData());
        if (error == 0) {
            ActionResult result;
            result.ok = true;
            result.newPath = trash.path + "/files/" + entry;
            return result;
        }
        ::unlinkat(trash.info.get(), infoName.constData(), 0);
        // EEXIST: a file in files/ without its .trashinfo holds the name; take the next one.
        if (error != EEXIST)
            return ErrnoFailure(error);
    }
    return Failure(QStringLiteral("no free name in the Trash"));
}

// ---- Where the file is ----------------------------------------------------------------------

// The absolute path with its folders resolved, so that the Path line and the mount point agree
// with where the file really is. The name itself is kept.
QByteArray ResolvedPath(const QByteArray& path)
{
    const QByteArray folder = RealFolderPath(detail::FolderOf(path));
    return folder.isEmpty() ? folder : Join(folder, GetFileName(path));
}

// The device the home Trash is on, or will be on once made: that of its nearest existing folder.
bool HomeTrashDevice(QByteArray path, dev_t* device)
{
    for (;;) {
        struct stat st;
        if (::stat(path.constData(), &st) == 0) {
            *device = st.st_dev;
            return true;
        }
        if (path == "/" || path == ".")
            return false;
        path = detail::FolderOf(path);
    }
}

// The top folder of the file system: walking up while the device stays the same.
QByteArray MountTop(QByteArray folder, dev_t device)
{
    while (folder != "/") {
        const QByteArray up = detail::FolderOf(folder);
        struct stat st;
        if (StatAnyLength(up, &st, 0) != 0 || st.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

} // namespace

namespace detail {

ActionResult MoveToTopDirTrash(const QByteArray& absolutePath, const QByteArray& topdir)
{
    const TrashFolders trash = OpenTopDirTrash(topdir);
    if (!trash.info.valid())
        return Failure(trash.error);
    // Relative to $topdir, so that the entry stays right wherever the file system is mounted.
    const QByteArray relative = absolutePath.mid(Join(topdir, QByteArray()).size());
    return PutInTrash(trash, absolutePath, relative);
}

} // namespace detail

// Regular files only: a symlink is refused rather than trashed, as the lists never hold them and
// trashing a link would look like trashing the file it names.
ActionResult MoveToTrash(const QByteArray& path)
{
    struct stat st;
    if (StatAnyLength(path, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ErrnoFailure(errno);
    if (!S_ISREG(st.st_mode))
        return Failure(QStringLiteral("not a regular file"));
    const QByteArray absolute = ResolvedPath(path);
    if (absolute.isEmpty())
        return ErrnoFailure(errno);

    const QByteArray dataHome = DataHome();
    dev_t homeDevice = 0;
    if (!HomeTrashDevice(Join(dataHome, "Trash"), &homeDevice) || homeDevice == st.st_dev) {
        // The file's own file system: a Trash that cannot be used is an error, not a reason to
        // make a Trash folder elsewhere.
        const TrashFolders trash = OpenHomeTrash(dataHome);
        if (!trash.info.valid())
            return Failure(trash.error);
        return PutInTrash(trash, absolute, absolute);
    }
    return detail::MoveToTopDirTrash(absolute, MountTop(detail::FolderOf(absolute), st.st_dev));
}

} // namespace dedupix::platform
