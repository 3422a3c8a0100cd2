// SPDX-License-Identifier: MIT
#include "mount_table.h"

#include <QFile>
#include <QList>

#include <sys/sysmacros.h>

namespace dedupix {

namespace {

// The table writes a blank, a tab, a line break and a backslash in a path as "\" and three octal
// digits.
QByteArray unescaped(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&field](qsizetype at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        // "\040" becomes 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal digits
        // after it is copied unchanged.
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            out +=
                char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            // Passes the three digits; the loop's own step passes the backslash.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

std::vector<MountEntry> ParseMountTable(const QByteArray& text)
{
    // Each line: id parent major:minor root mount-point options ... - type source super-options
    std::vector<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the "-" varies from line to line, so the type can
        // only be found by counting from it.
        const qsizetype dash = fields.indexOf("-");
        // Also drops the empty piece that split() yields after the final line break.
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QList<QByteArray> majorMinor = fields[2].split(':');
        if (majorMinor.size() != 2)
            continue;
        mounts.push_back(MountEntry{makedev(majorMinor[0].toUInt(), majorMinor[1].toUInt()),
                                    unescaped(fields[3]), unescaped(fields[4]), fields[dash + 1]});
    }
    return mounts;
}

std::optional<std::vector<MountEntry>> ReadMountTable()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ParseMountTable(file.readAll());
}

bool IsAtOrBelow(QByteArrayView path, QByteArrayView folder)
{
    // The root already ends in "/", so the general test would look for a second slash at index 1
    // and refuse "/home".
    if (folder == "/")
        return path.startsWith('/');
    // The byte after the prefix must end a name: "/home/ab" starts with "/home/a", but its byte 7
    // is "b", so it does not lie below that folder. The size test comes first, which keeps the
    // index within the path when both are equal.
    return path.startsWith(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace dedupix
