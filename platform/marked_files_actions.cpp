#include "marked_files_actions.h"

#include "file_status.h"

#include <algorithm>

namespace dedupix::platform {

ActionResult ActIfAsListed(const MarkedFilesPlan& plan, std::size_t i, const FileAction& act)
{
    const ListedFile& file = plan.files[i];
    if (!IsAsListed(file.path, file.size, file.modified))
        return {false, QStringLiteral("it changed since the search"), {}};
    const std::vector<ListedFile>& keepers = plan.keepersOf(i);
    const bool kept =
        keepers.empty() || std::any_of(keepers.cbegin(), keepers.cend(), [](const ListedFile& k) {
            return IsAsListed(k.path, k.size, k.modified);
        });
    if (!kept)
        return {false, QStringLiteral("no unmarked copy of it is left as the list shows it"), {}};
    return act(file.path);
}

std::vector<MarkedFileResult>
ActOnMarkedFiles(const MarkedFilesPlan& plan, const FileAction& act,
                 const std::function<bool()>& stop,
                 const std::function<void(std::size_t i, const MarkedFileResult&)>& done)
{
    std::vector<MarkedFileResult> results;
    for (std::size_t i = 0; i < plan.files.size() && !(stop && stop()); ++i) {
        MarkedFileResult result{ActIfAsListed(plan, i, act), false};
        // Only a file that is really gone from its place leaves the list.
        result.gone = result.action.ok && !FileExists(plan.files[i].path);
        results.push_back(std::move(result));
        if (done)
            done(i, results.back());
    }
    return results;
}

} // namespace dedupix::platform
