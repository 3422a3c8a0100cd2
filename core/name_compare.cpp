/*
 * Orders file names without regard to case, either pair by pair or through keys made once per
 * name. Both ways take a short path for ASCII names and otherwise decode to UTF-16 and case-fold.
 * Names that are not valid UTF-8 lose their invalid bytes in decoding, so both ways fall back on
 * the raw bytes to keep them apart. A change to the folding in one has to be made in the other, or
 * they disagree on which names are equal.
 */
#include "name_compare.h"

#include <QString>
#include <QUtf8StringView>

namespace dedupix {
namespace {

bool isAscii(QByteArrayView s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

inline unsigned char lowerAscii(unsigned char c)
{
    // Bytes from 0x80 up pass unchanged; 'A' (65) becomes 'a' (97).
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

int compareAsciiFolded(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = lowerAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = lowerAscii(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Reached when the common length matches: equal sizes give 0, otherwise the shorter name is
    // first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool isValidUtf8(QByteArrayView s)
{
    return QUtf8StringView(s.data(), s.size()).isValidUtf8();
}

} // namespace

int CompareNamesIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (isAscii(a) && isAscii(b))
        return compareAsciiFolded(a, b);
    const QString fa = QString::fromUtf8(a).toCaseFolded();
    const QString fb = QString::fromUtf8(b).toCaseFolded();
    const int folded = sign(fa.compare(fb));
    if (folded != 0)
        return folded;
    // Equal folding settles it only for two valid names; an invalid one may match merely because
    // its bad bytes were replaced.
    if (isValidUtf8(a) && isValidUtf8(b))
        return 0;
    return sign(a.compare(b));
}

QByteArray NameSortKey(QByteArrayView name)
{
    if (isAscii(name)) {
        QByteArray key(name.data(), name.size());
        for (char& c : key)
            c = char(lowerAscii(static_cast<unsigned char>(c)));
        return key;
    }
    QByteArray key = QString::fromUtf8(name).toCaseFolded().toUtf8();
    if (!isValidUtf8(name)) {
        // Undecodable names stay apart by their bytes.
        key.append('\0');
        key.append(name.data(), name.size());
    }
    return key;
}

} // namespace dedupix
