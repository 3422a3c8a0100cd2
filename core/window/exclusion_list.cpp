// SPDX-License-Identifier: MIT
#include "exclusion_list.h"

#include "exclusion_patterns.h"

#include <QFile>

namespace dedupix {

int AddExclusion(QStringList& patterns, const QString& typed)
{
    const QString pattern = typed.trimmed();
    if (pattern.isEmpty())
        return -1;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        // The casing typed first is kept: with "*.TMP" in the list, "*.tmp" adds nothing and
        // returns the index of "*.TMP".
        if (patterns[i].compare(pattern, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    patterns.append(pattern);
    return int(patterns.size() - 1);
}

// AddExclusion does not make this check itself, so a caller has to ask here first. The text is
// trimmed and encoded as AddExclusion and ExclusionBytes do it, so the answer holds for the
// pattern that would be stored.
std::optional<Message> ExclusionPatternProblem(const QString& typed)
{
    const QString pattern = typed.trimmed();
    if (ExclusionPatterns::CanMatch(QFile::encodeName(pattern)))
        return std::nullopt;
    return Message{Message::Icon::Warning,
                   QStringLiteral("The pattern '%1' can never match: a pattern with \"/\" is "
                                  "matched against the whole path, which begins with \"/\". "
                                  "Write '*/%1', or a name without \"/\".")
                       .arg(pattern),
                   QStringLiteral("Exclude")};
}

QList<QByteArray> ExclusionBytes(const QStringList& patterns)
{
    QList<QByteArray> bytes;
    for (const QString& pattern : patterns)
        bytes.append(QFile::encodeName(pattern));
    return bytes;
}

} // namespace dedupix
