// SPDX-License-Identifier: MIT
#include "file_pattern.h"

#include "name_compare.h"

#include <type_traits>

namespace dedupix {
namespace {

// Matches file names against a wildcard pattern, ignoring letter case. The constructor prepares
// the pattern in two forms; matches() takes the byte form when pattern and name are both ASCII,
// the case-folded one otherwise, and runs this one matcher over either.
template <typename Pattern, typename Name, typename Eq>
bool globMatch(const Pattern& pattern, const Name& name, Eq equal)
{
    using Unit = std::decay_t<decltype(pattern[0])>;
    const Unit starUnit = Unit(u'*');
    const Unit anyUnit = Unit(u'?');
    // Iterative matcher with one back-track point for the last "*": linear for usual patterns.
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == starUnit) {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == anyUnit || equal(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (star >= 0) {
            // Let the last star take one more unit and retry what follows it: "*ab" on "aab" fails
            // at the second "a", then matches from index 1.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, and only stars can match nothing: "a*" takes "a", "a?" does not.
    while (p < pattern.size() && pattern[p] == starUnit)
        ++p;
    return p == pattern.size();
}

} // namespace

FilePattern::FilePattern(const QByteArray& pattern)
{
    // "*.*" takes every name, also names without a full stop.
    m_matchesAll = pattern == "*.*" || pattern == "*";
    m_asciiOnly = IsAscii(pattern);
    m_asciiLower = pattern;
    for (char& c : m_asciiLower)
        c = LowerAscii(c);
    m_folded = QString::fromUtf8(pattern).toCaseFolded();
}

bool FilePattern::matches(QByteArrayView name) const
{
    if (m_matchesAll)
        return true;
    if (m_asciiOnly && IsAscii(name)) {
        return globMatch(m_asciiLower, name, [](char p, char c) { return p == LowerAscii(c); });
    }
    const QString folded = QString::fromUtf8(name).toCaseFolded();
    return globMatch(m_folded, folded, [](QChar p, QChar c) { return p == c; });
}

} // namespace dedupix
