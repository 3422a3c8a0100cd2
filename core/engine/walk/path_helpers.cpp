// SPDX-License-Identifier: MIT
#include "path_helpers.h"

#include <QList>

#include <cstdlib>

#include <unistd.h>

namespace dedupix {

namespace {

QByteArray currentFolder()
{
    // With a null buffer getcwd allocates one of the size it needs, which has to be freed here
    // after the copy.
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return {}; // gone or unreadable: relative folders stay relative
    QByteArray folder(cwd);
    std::free(cwd);
    return folder;
}

} // namespace

QByteArrayView FileNameView(QByteArrayView path)
{
    // Without a "/" lastIndexOf gives -1, so the slice starts at 0 and takes the whole text; for
    // "/a/b" it gives 2 and the slice starts at 3. The view points into `path` and is valid only
    // as long as its bytes are.
    return path.sliced(path.lastIndexOf('/') + 1);
}

QByteArray GetFileName(QByteArrayView path)
{
    return FileNameView(path).toByteArray();
}

QByteArray GetFolder(QByteArrayView path)
{
    return path.first(path.lastIndexOf('/') + 1).toByteArray();
}

QByteArray GetFileExt(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    // In "/a.b/c" the dot at 2 stands before the slash at 4 and belongs to a folder, so there is
    // no extension. ".profile" gives "profile", and "a." gives an empty one.
    if (dot < 0 || slash >= dot)
        return {};
    return path.sliced(dot + 1).toByteArray();
}

QByteArray ProtectedSystemFolder()
{
    return QByteArrayLiteral("/usr");
}

QByteArray CleanFolder(QByteArrayView folder, QByteArrayView base)
{
    QByteArray joined = folder.toByteArray();
    if (!folder.startsWith('/') && !base.isEmpty())
        joined = base.toByteArray() + '/' + joined;
    const bool absolute = joined.startsWith('/');
    QList<QByteArray> parts;
    for (const QByteArray& part : joined.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // A ".." cancels the part before it, unless that is itself a ".." kept from a relative
        // folder. "/a/../../b" drops "a", then ignores the second ".." at the root and gives
        // "/b/"; with an empty base "../../a" keeps both.
        if (part == ".." && !parts.isEmpty() && parts.last() != "..")
            parts.removeLast();
        else if (part != ".." || !absolute) // nothing is above the root
            parts.append(part);
    }
    QByteArray clean = absolute ? QByteArrayLiteral("/") : QByteArray();
    for (const QByteArray& part : parts)
        clean += part + '/';
    // A relative folder whose parts cancel out, such as "a/..", becomes "./", since an empty
    // result would name no folder.
    return clean.isEmpty() ? QByteArrayLiteral("./") : clean;
}

QByteArray CleanFolder(QByteArrayView folder)
{
    // The current folder is looked up only for a relative folder; an absolute one does not need a
    // base.
    return CleanFolder(folder, folder.startsWith('/') ? QByteArray() : currentFolder());
}

QByteArray CleanFileSpec(QByteArrayView spec)
{
    const qsizetype slash = spec.lastIndexOf('/');
    if (slash < 0)
        return spec.toByteArray();
    // Only the folder part is cleaned, so a pattern such as ".." after the last "/" stays as
    // typed.
    return CleanFolder(spec.first(slash + 1)) + spec.sliced(slash + 1).toByteArray();
}

bool IsPicExt(QByteArrayView path)
{
    static const QByteArray kPictures[] = {"jpeg", "jpg", "gif", "bmp", "ico",
                                           "rle",  "cur", "wmf", "emf"};
    const QByteArray ext = GetFileExt(path).toLower();
    for (const QByteArray& picture : kPictures)
        if (ext == picture)
            return true;
    return false;
}

std::optional<QString> FileNameProblem(QByteArrayView name)
{
    if (name.isEmpty())
        return QStringLiteral("it is empty");
    if (name.contains('\0'))
        return QStringLiteral("it holds a NUL character");
    if (name.contains('/'))
        return QStringLiteral("it holds \"/\"");
    if (name == "." || name == "..")
        return QStringLiteral("\".\" and \"..\" are folders");
    return std::nullopt;
}

} // namespace dedupix
