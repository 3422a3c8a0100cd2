#include "result_item.h"

#include "file_details.h"

namespace dedupix {

ResultRow MakeResultRow(const FileRecord& record, bool showVersion)
{
    ResultRow row;
    row.path = record.Path().toByteArray();
    row.group = record.Group;
    row.size = record.Size;
    row.modified = GetFileModified(row.path).value_or(kUnknownDate);
    if (showVersion) {
        row.hasVersion = true;
        row.version = GetFileVersion(row.path);
    }
    return row;
}

const ResultRow& AddResultItem(ResultList& target, const FileRecord& record, bool showVersion)
{
    target.rows.push_back(MakeResultRow(record, showVersion));
    if (showVersion)
        target.tag = kVersionFlag;
    return target.rows.back();
}

} // namespace dedupix
