// SPDX-License-Identifier: MIT
#pragma once
// Opening a file or folder with the desktop's default program.
#include <QString>

#include <functional>

class QObject;

namespace dedupix::platform {

// Starts `opener` (xdg-open) for `target` without waiting for the program it opens. When the
// opener cannot be started or reports that nothing could open the target (a non-zero exit),
// `failed` runs later on `context`'s thread; never after `context` is gone.
void OpenWithDefaultProgram(const QString& target, QObject* context, std::function<void()> failed,
                            const QString& opener = QStringLiteral("xdg-open"));

} // namespace dedupix::platform
