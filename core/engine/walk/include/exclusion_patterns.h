// SPDX-License-Identifier: MIT
#pragma once
// The patterns of files and folders a search leaves out. A pattern without "/" is matched against
// a name ("node_modules", "*.tmp"); one with "/" against the whole path ("/media/*", "*/build/*"),
// where "*" also stands for "/". Letter case is ignored, as in the file patterns. Made once per
// search and shared by its walks.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <vector>

namespace dedupix {

class ExclusionPatterns {
public:
    ExclusionPatterns() = default;
    // Each pattern is trimmed; blank ones are dropped.
    explicit ExclusionPatterns(const QList<QByteArray>& patterns);

    // Whether a pattern can match at all: one with "/" is matched against whole paths, which
    // all begin with "/", so it must begin with "/" or a wildcard ("build/" never matches).
    static bool CanMatch(QByteArrayView pattern);

    bool isEmpty() const { return m_names.empty() && m_paths.empty(); }
    // An entry `name` of `folder` (which ends in "/"): whether its name or its path matches. A
    // file is left out then; so is a folder, whatever it turns out to be.
    bool excludes(QByteArrayView folder, QByteArrayView name) const;
    // The same for a folder, whose path is also matched with a "/" at its end, so that both
    // "*/build" and "*/build/*" leave the folder "build" out.
    bool excludesFolder(QByteArrayView folder, QByteArrayView name) const;
    // A folder given whole, ending in "/" (the folder of a path row).
    bool excludesFolderPath(QByteArrayView folder) const;

private:
    struct Pattern {
        QByteArray asciiLower; // for text that is plain ASCII
        QByteArray folded;     // case-folded UTF-8, for text that is not
        bool asciiOnly = true;
    };
    static bool matchesAny(const std::vector<Pattern>& patterns, QByteArrayView text);

    std::vector<Pattern> m_names;
    std::vector<Pattern> m_paths;
};

} // namespace dedupix
