// SPDX-License-Identifier: MIT
#pragma once
// The files the program ships (tips, help pages, pictures) stand beside the program in the build
// tree and in ../share/dedupix/ once installed.
#include <QString>

namespace dedupix::ui {

// `name` (may hold a sub-folder, e.g. "help/quickstart.htm") beside the program in
// `programDir`, else in `programDir`/../share/dedupix/; when neither exists, the path beside the
// program, so that messages name the place where the file is looked for first.
QString ResourceFileIn(const QString& programDir, const QString& name);

// The same for the running program's folder.
QString ResourceFile(const QString& name);

} // namespace dedupix::ui
