// SPDX-License-Identifier: MIT
#include "exclusion_patterns.h"

#include "name_compare.h"

#include <QString>

#include <fnmatch.h>

namespace dedupix {

namespace {

QByteArray lowerAscii(QByteArrayView text)
{
    QByteArray lower = text.toByteArray();
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

// As FilePattern folds names that are not plain ASCII.
QByteArray folded(QByteArrayView text)
{
    return QString::fromUtf8(text).toCaseFolded().toUtf8();
}

// The folder's path followed by the name, and "/" for the path of a folder with its slash.
QByteArray pathOf(QByteArrayView folder, QByteArrayView name, bool withSlash)
{
    QByteArray path;
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder).append(name);
    if (withSlash)
        path.append('/');
    return path;
}

} // namespace

ExclusionPatterns::ExclusionPatterns(const QList<QByteArray>& patterns)
{
    for (const QByteArray& given : patterns) {
        const QByteArray pattern = given.trimmed();
        if (pattern.isEmpty())
            continue;
        Pattern compiled{lowerAscii(pattern), folded(pattern), IsAscii(pattern)};
        (pattern.contains('/') ? m_paths : m_names).push_back(std::move(compiled));
    }
}

// fnmatch(3) without FNM_PATHNAME, so that "*" crosses "/", and without escapes: a "\" is a
// character of a name like any other. Both sides are folded alike instead of FNM_CASEFOLD, which
// folds by the locale, and only in some. The text is folded once for all the patterns.
bool ExclusionPatterns::matchesAny(const std::vector<Pattern>& patterns, QByteArrayView text)
{
    if (patterns.empty())
        return false;
    const bool asciiText = IsAscii(text);
    const QByteArray lower = asciiText ? lowerAscii(text) : QByteArray();
    QByteArray foldedText;
    for (const Pattern& pattern : patterns) {
        const bool ascii = asciiText && pattern.asciiOnly;
        if (!ascii && foldedText.isNull())
            foldedText = folded(text);
        const QByteArray& glob = ascii ? pattern.asciiLower : pattern.folded;
        if (::fnmatch(glob.constData(), (ascii ? lower : foldedText).constData(), FNM_NOESCAPE) ==
            0)
            return true;
    }
    return false;
}

bool ExclusionPatterns::CanMatch(QByteArrayView pattern)
{
    const QByteArrayView trimmed = pattern.trimmed();
    if (!trimmed.contains('/'))
        return true;
    const char first = trimmed.front();
    return first == '/' || first == '*' || first == '?' || first == '[';
}

bool ExclusionPatterns::excludes(QByteArrayView folder, QByteArrayView name) const
{
    if (matchesAny(m_names, name))
        return true;
    return !m_paths.empty() && matchesAny(m_paths, pathOf(folder, name, false));
}

bool ExclusionPatterns::excludesFolder(QByteArrayView folder, QByteArrayView name) const
{
    return excludes(folder, name) ||
           (!m_paths.empty() && matchesAny(m_paths, pathOf(folder, name, true)));
}

bool ExclusionPatterns::excludesFolderPath(QByteArrayView folder) const
{
    if (isEmpty())
        return false;
    QByteArrayView path = folder;
    if (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (path == "/")
        return matchesAny(m_paths, path);
    const qsizetype slash = path.lastIndexOf('/');
    return excludesFolder(path.first(slash + 1), path.sliced(slash + 1));
}

} // namespace dedupix
