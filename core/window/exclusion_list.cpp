#include "exclusion_list.h"

#include <QFile>

namespace dedupix {

int AddExclusion(QStringList& patterns, const QString& typed)
{
    const QString pattern = typed.trimmed();
    if (pattern.isEmpty())
        return -1;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        if (patterns[i].compare(pattern, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    patterns.append(pattern);
    return int(patterns.size() - 1);
}

QList<QByteArray> ExclusionBytes(const QStringList& patterns)
{
    QList<QByteArray> bytes;
    for (const QString& pattern : patterns)
        bytes.append(QFile::encodeName(pattern));
    return bytes;
}

} // namespace dedupix
