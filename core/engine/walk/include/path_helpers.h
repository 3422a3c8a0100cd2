// SPDX-License-Identifier: MIT
#pragma once
// Taking paths apart. Paths are the file system's bytes; "/" is the only separator.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace dedupix {

// The characters after the last "/"; the whole text without one; empty when it ends in "/".
// FileNameView gives them without a copy.
QByteArrayView FileNameView(QByteArrayView path);
QByteArray GetFileName(QByteArrayView path);
// Why `name` cannot be the name of a file inside a folder, or nothing when it can: it is
// empty, holds a NUL (which would end the path early) or a "/", or is "." or ".." (which lead
// to another folder).
std::optional<QString> FileNameProblem(QByteArrayView name);
// The characters up to and including the last "/"; empty without one.
QByteArray GetFolder(QByteArrayView path);
// The characters after the last "." when it stands after the last "/"; otherwise empty.
QByteArray GetFileExt(QByteArrayView path);
// The folder the installed programs live in (/usr), left out of the walk on request.
QByteArray ProtectedSystemFolder();

// The folder made absolute against `base` (an absolute folder) when it is relative, with "." and
// ".." resolved and repeated "/" merged, ending in "/": "/a/./b//c/../" gives "/a/b/". Only the
// text is looked at, so "link/.." is the folder that holds the link. An empty base leaves a
// relative folder relative.
QByteArray CleanFolder(QByteArrayView folder, QByteArrayView base);
// The same against the current folder.
QByteArray CleanFolder(QByteArrayView folder);
// A file spec (folder, "/", patterns) with its folder part cleaned against the current folder;
// a spec without "/" names no folder and stays as it is.
QByteArray CleanFileSpec(QByteArrayView spec);

// Whether the preview shows the file: jpeg, jpg, gif, bmp, ico, rle, cur, wmf, emf (any case).
bool IsPicExt(QByteArrayView path);

} // namespace dedupix
