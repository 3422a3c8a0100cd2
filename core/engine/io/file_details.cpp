// SPDX-License-Identifier: MIT
#include "file_details.h"

#include "long_path.h"
#include "pe_version.h"

#include <QList>

#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

namespace dedupix {

namespace {

// A number with at least `width` digits, zero-filled on the left.
QByteArray zeroFilled(std::uint32_t value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0');
}

bool isDecimalNumber(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The part of `version` that starts at `at`, up to the next "." or the end; `at` moves past
// it. Once the text is used up `at` stays beyond its end and every further part is empty.
QByteArrayView nextVersionPart(QByteArrayView version, qsizetype& at)
{
    if (at > version.size())
        return {};
    qsizetype end = version.indexOf('.', at);
    if (end < 0)
        end = version.size();
    const QByteArrayView part = version.sliced(at, end - at);
    at = end + 1;
    return part;
}

// Empty parts are numbers too: they count as 0.
bool isVersionNumber(QByteArrayView part)
{
    for (const char c : part) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

int sign(qsizetype value)
{
    return (value > 0) - (value < 0);
}

int compareVersionParts(QByteArrayView a, QByteArrayView b)
{
    const bool aNumber = isVersionNumber(a);
    const bool bNumber = isVersionNumber(b);
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    if (aNumber) {
        // Compared as digit strings, so that no part is too long for an integer: without leading
        // zeros, the longer number is the larger one.
        while (!a.isEmpty() && a.front() == '0')
            a = a.sliced(1);
        while (!b.isEmpty() && b.front() == '0')
            b = b.sliced(1);
        if (a.size() != b.size())
            return sign(a.size() - b.size());
    }
    // std::string_view compares its bytes as unsigned.
    return std::string_view(a.data(), std::size_t(a.size()))
        .compare(std::string_view(b.data(), std::size_t(b.size())));
}

} // namespace

std::optional<qint64> GetFileModified(const QByteArray& path)
{
    // The date of what the path leads to; a link whose target is gone still has a date of its own.
    const PathAt at(path);
    struct stat st {};
    if (!at.ok() || (::fstatat(at.dir(), at.name(), &st, 0) != 0 &&
                     ::fstatat(at.dir(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0))
        return std::nullopt;
    // Seconds only: the list shows whole seconds, and dates are compared as shown.
    return qint64(st.st_mtim.tv_sec);
}

QByteArray VersionText(std::uint32_t ms, std::uint32_t ls)
{
    QByteArray text = QByteArray::number(HiWord(ms)) + '.' + zeroFilled(LoWord(ms), 2) + '.';
    // A version whose last two parts are both zero is written with a single "0000" part.
    if (ls == 0)
        return text + "0000";
    return text + zeroFilled(HiWord(ls), 2) + '.' + zeroFilled(LoWord(ls), 2);
}

QByteArray GetFileVersion(const QByteArray& path)
{
    const std::optional<FileVersionWords> words = PeFileVersionFromFile(path);
    if (!words)
        return {};
    return VersionText(words->ms, words->ls);
}

QByteArray VersionSortKey(const QByteArray& version)
{
    // Only numbers are zero-filled, so "2.10" sorts after "2.9". Anything else (an empty part
    // included) is kept as it is: it cannot come from VersionText, and there is no better order.
    // A number of five digits stays five digits long, as in "1.65535".
    QByteArray key;
    for (const QByteArray& part : version.split('.'))
        key += isDecimalNumber(part) ? part.rightJustified(4, '0') : part;
    return key;
}

int CompareVersions(QByteArrayView a, QByteArrayView b)
{
    // No version at all comes first, even before "0.00.0000".
    if (a.isEmpty() || b.isEmpty())
        return int(!a.isEmpty()) - int(!b.isEmpty());
    qsizetype atA = 0;
    qsizetype atB = 0;
    while (atA <= a.size() || atB <= b.size()) {
        const int order = compareVersionParts(nextVersionPart(a, atA), nextVersionPart(b, atB));
        if (order != 0)
            return order;
    }
    return 0;
}

} // namespace dedupix
