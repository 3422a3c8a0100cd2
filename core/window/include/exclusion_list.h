// SPDX-License-Identifier: MIT
#pragma once
// The list of the Exclude page: patterns as typed, each once.
#include "message.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace dedupix {

// Appends `typed`, trimmed, unless it is blank or in the list already (letter case ignored, as
// the patterns ignore it). The index of the pattern in the list; -1 for a blank one.
int AddExclusion(QStringList& patterns, const QString& typed);

// Why a typed pattern is not taken: one with "/" that cannot match any path. Nothing when it
// can be added (a blank one adds nothing, silently).
std::optional<Message> ExclusionPatternProblem(const QString& typed);

// The patterns as the file system's bytes, as the search takes them.
QList<QByteArray> ExclusionBytes(const QStringList& patterns);

} // namespace dedupix
