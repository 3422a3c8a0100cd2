/*
 * Turns a file record into the text cells of a result row and appends it to a list, setting the
 * list's version flag when the row carries a version.
 */
#include "result_item.h"

#include "file_details.h"
#include "path_helpers.h"

namespace dedupix {

ResultRow MakeResultRow(const FileRecord& record, bool showVersion)
{
    ResultRow row;
    const QByteArray path = record.Path().toByteArray();
    row.name = GetFileName(path);
    row.folder = GetFolder(path);
    row.group = PadNumber(record.Group);
    row.size = PadNumber(record.Size);
    row.date = DateCellText(GetFileDate(path));
    if (showVersion) {
        row.hasVersion = true;
        row.version = GetFileVersion(path);
        row.versionKey = VersionSortKey(row.version);
    }
    return row;
}

const ResultRow& AddResultItem(ResultList& target, const FileRecord& record, bool showVersion)
{
    target.rows.push_back(MakeResultRow(record, showVersion));
    if (showVersion)
        target.tag = kVersionFlag;
    // The reference points into the vector, so it holds only until the next row is added.
    return target.rows.back();
}

} // namespace dedupix
