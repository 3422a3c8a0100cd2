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
    if (dot < 0 || slash >= dot)
        return {};
    return path.sliced(dot + 1).toByteArray();
}

QByteArray GetWinDir()
{
    return QByteArrayLiteral("/usr");
}

} // namespace dedupix
