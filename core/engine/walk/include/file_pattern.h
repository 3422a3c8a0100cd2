// SPDX-License-Identifier: MIT
#pragma once
// File-type patterns such as "*.jpg": "*" and "?" as wildcards, letter case ignored.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace dedupix {

class FilePattern {
public:
    explicit FilePattern(const QByteArray& pattern);
    bool matches(QByteArrayView name) const;

private:
    bool m_matchesAll = false;
    bool m_asciiOnly = true;
    QByteArray m_asciiLower; // the pattern, ASCII letters lowered
    QString m_folded;        // the pattern case-folded, for names that are not plain ASCII
};

} // namespace dedupix
