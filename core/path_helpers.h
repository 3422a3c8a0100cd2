#pragma once
// Taking paths apart. Paths are the file system's bytes; "/" is the only separator.
#include <QByteArray>
#include <QByteArrayView>

namespace dedupix {

// The characters after the last "/"; the whole text without one; empty when it ends in "/".
QByteArray GetFileName(QByteArrayView path);
// The characters up to and including the last "/"; empty without one.
QByteArray GetFolder(QByteArrayView path);
// The characters after the last "." when it stands after the last "/"; otherwise empty.
QByteArray GetFileExt(QByteArrayView path);
// The folder that holds the installed system, protected from the walk on request.
QByteArray GetWinDir();

// Whether the preview shows the file: jpeg, jpg, gif, bmp, ico, rle, cur, wmf, emf (any case).
bool IsPicExt(QByteArrayView path);

} // namespace dedupix
