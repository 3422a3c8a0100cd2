/*
 * Splits paths at their last "/" and judges files by extension, looking only at the text and never
 * at the disk. The results are copies, so they outlive the path passed in.
 */
#include "path_helpers.h"

namespace dedupix {

QByteArray GetFileName(QByteArrayView path)
{
    return path.sliced(path.lastIndexOf('/') + 1).toByteArray();
}

QByteArray GetFolder(QByteArrayView path)
{
    return path.first(path.lastIndexOf('/') + 1).toByteArray();
}

QByteArray GetFileExt(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    // The dot must come after the last slash: "/a.d/b" has no extension, "/a/b.tar.gz" has "gz".
    if (dot < 0 || slash >= dot)
        return {};
    return path.sliced(dot + 1).toByteArray();
}

QByteArray GetWinDir()
{
    return QByteArrayLiteral("/usr");
}

bool IsPicExt(QByteArrayView path)
{
    static const QByteArray kPictures[] = {"jpeg", "jpg", "gif", "bmp", "ico",
                                           "rle",  "cur", "wmf", "emf"};
    // The extension is lowered first, so "X.JPG" matches "jpg"; a path without one matches
    // nothing.
    const QByteArray ext = GetFileExt(path).toLower();
    for (const QByteArray& picture : kPictures)
        if (ext == picture)
            return true;
    return false;
}

} // namespace dedupix
