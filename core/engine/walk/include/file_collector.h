// SPDX-License-Identifier: MIT
#pragma once
// Walks folders for one file pattern at a time and collects the paths of the files that pass the
// size, date and hidden filters, each file once, in the order found. Hidden folders (names
// starting with ".") are left out with the hidden files; the protected folder and Trash folders
// are never entered (folders_left_out.h), nor walked when named as the folder to search; nor are
// excluded folders (exclusion_patterns.h) and, on request, folders on other file systems. Folders
// are listed on several threads; the files are collected in the same order as one thread would.
#include "exclusion_patterns.h"
#include "file_identity.h"
#include "file_table.h"
#include "folders_left_out.h"
#include "path_arena.h"
#include "path_devices.h"
#include "pseudo_file_systems.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace dedupix {

// Arguments of one walk.
struct WalkRequest {
    QByteArray fileSpec; // folder ending in "/" followed by one pattern
    // Size limits in bytes, whole KB as they are typed; both are exclusive and a file counts by
    // its size rounded to whole KB. Nothing: no limit.
    std::optional<qint64> minimumSize;
    std::optional<qint64> maximumSize;
    // The limits are exact bytes, both inclusive (the command line's --min-size, --max-size).
    bool byteLimits = false;
    bool recursive = false;
    std::optional<qint64> modifiedSince; // seconds since the epoch; files modified at or after it
    bool includeHidden = false;          // hidden files, and the folders below the searched one
    QByteArray protectedFolder; // a folder ending in "/" that is never entered; empty: none
    bool reference = false;     // the files found are the records of a reference row
    // Files and folders left out; an excluded folder is not entered. Null: none.
    std::shared_ptr<const ExclusionPatterns> exclusions;
    // No folder or file on another device than the folder of fileSpec.
    bool oneFileSystem = false;
};

class FileCollector {
public:
    using ProgressFn = std::function<void(const QByteArray& fileSpec)>;
    // Files and folders that could not be examined, opened or read: the error number and the
    // path (a folder's ends in "/"). A folder gone since its parent was listed is not one.
    using FileErrorFn = std::function<void(int error, const QByteArray& path)>;

    FileCollector() = default;
    FileCollector(const FileCollector&) = delete;
    FileCollector& operator=(const FileCollector&) = delete;

    void clear();
    qint64 count() const { return qint64(m_items.size()); }
    // The files found, as the records of a search's table: path, size and modification time.
    const FileRecords& items() const { return m_items; }
    // Hands the records and the paths they point to over, without copying either.
    FileRecords takeItems() { return std::move(m_items); }
    PathArena takeArena() { return std::move(m_arena); }
    // The records' devices, by where their paths lie; after the last collect().
    PathDevices takeDevices();

    void setStopCheck(std::function<bool()> shouldStop) { m_shouldStop = std::move(shouldStop); }
    void setProgress(ProgressFn progress) { m_progress = std::move(progress); }
    void setFileError(FileErrorFn onError) { m_fileError = std::move(onError); }
    // With several walks over the same folders every file is remembered by identity. A single
    // walk needs that only for files that may have a second path: hard links, and files on a
    // device mounted more than once (bind mounts), which keeps memory down.
    void setRememberEveryFile(bool every) { m_rememberEvery = every; }
    // Threads that list folders: 0 is ComparisonThreads' choice, 1 lists on the calling thread.
    void setThreads(int threads) { m_threads = threads; }

    // The number of collected paths after the walk, or 0 when it stopped on the stop flag.
    qint64 collect(const WalkRequest& request);

private:
    struct NameRef;
    struct PendingFile;
    struct Node;
    struct Walk;
    bool stopRequested() const { return m_shouldStop && m_shouldStop(); }
    void listFolder(Walk& walk, Node& node);
    bool enterFolder(Walk& walk, Node& node, int fd);
    void reportUnopenedRoot(const QByteArray& folder);
    void readFolder(Walk& walk, Node& node);
    void examineEntry(Walk& walk, Node& node, NameRef ref);
    void queueSubFolders(Walk& walk, Node& node);
    void waitUntilListed(Walk& walk, Node& node);
    bool reportAndRemember(Node& node);
    void addFiles(Node& node);
    bool collectInOrder(Walk& walk, Node& root);

    FileRecords m_items;
    PathArena m_arena;
    PathDevices m_devices;
    std::unordered_set<FileIdentity, FileIdentityHash> m_seen;
    std::unordered_set<FileIdentity, FileIdentityHash> m_foldersOfWalk;
    // Made once per search (it reads the mount table), again only for another protected folder.
    std::optional<FoldersLeftOut> m_leftOut;
    QByteArray m_leftOutProtecting;
    std::optional<PseudoFileSystems> m_pseudo;
    std::function<bool()> m_shouldStop;
    ProgressFn m_progress;
    FileErrorFn m_fileError;
    bool m_rememberEvery = false;
    bool m_referenceWalk = false;
    int m_threads = 0;
};

} // namespace dedupix
