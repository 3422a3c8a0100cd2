#pragma once
// The result-list file (".Dedupix"): the criteria and the first four result lists as text.
#include "search_session.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace dedupix {

inline const QByteArray kResultListFormatVersion = QByteArrayLiteral("1.2.0");

struct ResultFileMessage {
    bool ok = true;
    QString text;    // the message box text
    QString caption; // the message box caption
};

// Progress of a load, called after every row: list index, rows of that list read, its row count.
using LoadProgressFn =
    std::function<void(int list, qint64 rowsRead, qint64 rowCount, const QString& progressMsg)>;

// Writes the session to `fileName` through a temporary file that replaces the target only when
// everything was written. A cell that cannot be written in this line format fails the save.
ResultFileMessage SaveResultList(const QString& fileName, const SearchSession& session);

// Reads the file into `session` (which the caller has reset). On a failure what was read so far
// stays in `session`.
ResultFileMessage LoadResultList(const QString& fileName, SearchSession& session,
                                 const LoadProgressFn& progress = {});

// The part of `text` before the first `delimiter`, removed together with the delimiter from
// `text`; an empty result and `text` unchanged when the delimiter does not occur.
QByteArray NextToken(QByteArray& text, const QByteArray& delimiter);

} // namespace dedupix
