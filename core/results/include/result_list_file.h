// SPDX-License-Identifier: MIT
#pragma once
// The result-list file (".Dedupix"): the criteria and the first four result lists as text.
#include "message.h"
#include "search_session.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace dedupix {

inline const QByteArray kResultListFormatVersion = QByteArrayLiteral("1.2.0");

// The message: on a failure, what went wrong; on a save that succeeded, a warning or empty.
struct ResultFileMessage : Message {
    bool ok = true;
    // A save that succeeded without some rows: the paths of the files and the texts of the path
    // rows that the line format cannot hold.
    QList<QByteArray> leftOutFiles;
    QList<QByteArray> leftOutPathRows;
};

// Progress of a load, called after every row: the list, rows of that list read, its row count.
using LoadProgressFn = std::function<void(ListKind list, qint64 rowsRead, qint64 rowCount,
                                          const QString& progressMsg)>;

// Writes the session to `fileName` through a temporary file that replaces the target only when
// everything was written. A row with a text that this line format cannot hold ("|-" or a line
// break) is left out of the file; the message, a warning, names each one.
ResultFileMessage SaveResultList(const QString& fileName, const SearchSession& session);
ResultFileMessage SaveResultList(const QString& fileName, const SearchCriteria& criteria,
                                 ResultListsView lists);

// Reads the file into `session` (which the caller has reset). On a failure what was read so far
// stays in `session`. Only a regular file is read; a result row whose name or folder would make
// its path lead to another file than the row shows fails the load.
ResultFileMessage LoadResultList(const QString& fileName, SearchSession& session,
                                 const LoadProgressFn& progress = {});

} // namespace dedupix
