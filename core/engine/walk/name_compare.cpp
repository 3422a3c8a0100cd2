// SPDX-License-Identifier: MIT
#include "name_compare.h"

#include <QString>
#include <QUtf8StringView>

namespace dedupix {
namespace {

// QString::compare and QByteArrayView::compare promise only the sign of their result, so it is
// reduced to -1, 0 or 1 here.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

int compareAsciiFolded(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With equal beginnings the shorter name comes first: "ab" against "ABC" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool isValidUtf8(QByteArrayView s)
{
    return QUtf8StringView(s.data(), s.size()).isValidUtf8();
}

} // namespace

int CompareNamesIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (IsAscii(a) && IsAscii(b))
        return compareAsciiFolded(a, b);
    const QString fa = QString::fromUtf8(a).toCaseFolded();
    const QString fb = QString::fromUtf8(b).toCaseFolded();
    const int folded = sign(fa.compare(fb));
    if (folded != 0)
        return folded;
    // Decoding turns invalid bytes into the replacement character, so "a\xFE" and "a\xFF" fold to
    // the same text; unless both names are valid, their raw bytes decide.
    if (isValidUtf8(a) && isValidUtf8(b))
        return 0;
    return sign(a.compare(b));
}

QByteArray NameSortKey(QByteArrayView name)
{
    // For ASCII, lowering A to Z equals full case folding, so these keys sort correctly beside the
    // folded ones below.
    if (IsAscii(name)) {
        QByteArray key(name.data(), name.size());
        for (char& c : key)
            c = LowerAscii(c);
        return key;
    }
    QByteArray key = QString::fromUtf8(name).toCaseFolded().toUtf8();
    if (!isValidUtf8(name)) {
        // Undecodable names stay apart by their bytes.
        key.append('\0');
        // A file name holds no NUL, so the raw bytes after it cannot pass for more of the folded
        // name.
        key.append(name.data(), name.size());
    }
    return key;
}

} // namespace dedupix
