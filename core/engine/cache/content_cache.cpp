// SPDX-License-Identifier: MIT
#include "content_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <tuple>

#include <sqlite3.h>
#include <xxhash.h>

namespace dedupix {
namespace {

// The layout this build writes; a cache of another one is emptied (older) or left alone (newer).
// It names the hashes too: the head is XXH3-64 of the first 4 KiB (less for smaller files), the
// tail of the last 4 KiB, the picture's the perceptual hash. Another length or hash is another
// layout.
constexpr int kLayout = 1;

// The file systems get small numbers of their own, so that each entry stores one byte for its
// file system rather than the eight of its f_fsid. An entry's seal is a check over all its
// fields: an entry changed by damage to the file is ignored, never believed.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS file_systems(
  id INTEGER PRIMARY KEY,
  fsid INTEGER NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS files(
  fs INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  size INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  changed INTEGER NOT NULL,
  head INTEGER,
  tail INTEGER,
  whole BLOB,
  picture INTEGER,
  width INTEGER,
  height INTEGER,
  used INTEGER NOT NULL,
  seal INTEGER NOT NULL,
  PRIMARY KEY(fs, inode)) WITHOUT ROWID;
)sql";

// Days since the epoch: when an entry was last used, to let the oldest go first.
std::int64_t today()
{
    using namespace std::chrono;
    return duration_cast<days>(system_clock::now().time_since_epoch()).count();
}

// An entry is marked used again only when it was not used this week: a search of a tree seen
// yesterday does not rewrite every entry.
constexpr std::int64_t kUseGranularityDays = 7;

QString sqliteError(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool isDamage(int code)
{
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }
    void reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
    void bindOptional(int index, const std::optional<std::uint64_t>& value)
    {
        if (value)
            bind(index, std::int64_t(*value));
        else
            sqlite3_bind_null(m_statement, index);
    }
    int step() { return sqlite3_step(m_statement); }

private:
    sqlite3_stmt* m_statement = nullptr;
};

bool execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The check over every field of an entry.
std::int64_t sealOf(const CacheKey& key, const CacheEntry& entry)
{
    struct Packed {
        std::uint64_t fileSystem, inode;
        std::int64_t size, modified, changed;
        std::uint64_t head, tail, whole0, whole1, picture;
        std::int64_t width, height;
        std::uint8_t present;
    } packed{};
    std::memset(&packed, 0, sizeof packed);
    packed.fileSystem = key.fileSystem;
    packed.inode = key.inode;
    packed.size = key.size;
    packed.modified = key.modifiedNs;
    packed.changed = key.changedNs;
    packed.head = entry.head.value_or(0);
    packed.tail = entry.tail.value_or(0);
    if (entry.whole) {
        packed.whole0 = (*entry.whole)[0];
        packed.whole1 = (*entry.whole)[1];
    }
    if (entry.picture) {
        packed.picture = entry.picture->hash;
        packed.width = entry.picture->width;
        packed.height = entry.picture->height;
    }
    packed.present = std::uint8_t((entry.head ? 1 : 0) | (entry.tail ? 2 : 0) |
                                  (entry.whole ? 4 : 0) | (entry.picture ? 8 : 0));
    // 32 bits are plenty to catch damage and keep the entry small.
    return std::int64_t(XXH3_64bits(&packed, sizeof packed) & 0xffffffffu);
}

// Columns 0.. of a row: size, modified, changed, head, tail, whole, picture, width, height,
// seal. The entry when the row is whole and its seal holds.
std::optional<CacheEntry> entryOfRow(sqlite3_stmt* row, int first, const CacheKey& key)
{
    const auto integer = [&](int column) { return sqlite3_column_int64(row, first + column); };
    const auto isNull = [&](int column) {
        return sqlite3_column_type(row, first + column) == SQLITE_NULL;
    };
    if (integer(0) != key.size || integer(1) != key.modifiedNs || integer(2) != key.changedNs)
        return std::nullopt;
    CacheEntry entry;
    if (!isNull(3))
        entry.head = std::uint64_t(integer(3));
    if (!isNull(4))
        entry.tail = std::uint64_t(integer(4));
    if (!isNull(5)) {
        if (sqlite3_column_bytes(row, first + 5) != 16)
            return std::nullopt;
        std::array<std::uint64_t, 2> whole{};
        std::memcpy(whole.data(), sqlite3_column_blob(row, first + 5), 16);
        entry.whole = whole;
    }
    if (!isNull(6))
        entry.picture = CachedPicture{std::uint64_t(integer(6)), std::int32_t(integer(7)),
                                      std::int32_t(integer(8))};
    if (integer(9) != sealOf(key, entry))
        return std::nullopt;
    return entry;
}

// Opens the database and brings it to this build's layout. SQLITE_OK, or the code of what went
// wrong; `emptied` says when an older layout was dropped.
int prepare(sqlite3* db, bool& emptied)
{
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* version = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr);
    if (code != SQLITE_OK)
        return code;
    code = sqlite3_step(version);
    const int layout = code == SQLITE_ROW ? sqlite3_column_int(version, 0) : -1;
    sqlite3_finalize(version);
    if (code != SQLITE_ROW)
        return code;
    if (layout > kLayout)
        return SQLITE_CANTOPEN; // a newer build's cache: left as it is
    // A file that is not a database fails here. The cache is never synced to the disk: a sync
    // waits for every other file's writes on the same file system (ext4's ordered journal), and
    // what a power failure can leave of the file costs no result: an entry whose seal or keys do
    // not hold is ignored, and a damaged file is moved aside and started afresh.
    // The cache is read and written in the order of its keys, each page about once: a small page
    // cache does, and leaves the memory to the search.
    code =
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA cache_size=-512",
                     nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return code;
    if (layout != kLayout) {
        // A cache of an older layout, or tables of someone else's: nothing of them is kept.
        sqlite3_stmt* tables = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &tables, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(tables) == SQLITE_ROW)
            emptied = sqlite3_column_int(tables, 0) > 0;
        sqlite3_finalize(tables);
        code = sqlite3_exec(db,
                            "BEGIN IMMEDIATE; DROP TABLE IF EXISTS files; "
                            "DROP TABLE IF EXISTS file_systems;",
                            nullptr, nullptr, nullptr);
        if (code == SQLITE_OK)
            code = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        if (code == SQLITE_OK)
            code = sqlite3_exec(db, "PRAGMA user_version=1; COMMIT;", nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return code;
        }
    }
    // A damaged file often opens; reading its tables' first pages tells.
    return sqlite3_exec(db, "SELECT count(*) FROM file_systems; SELECT fs FROM files LIMIT 1",
                        nullptr, nullptr, nullptr);
}

// The small number of a file system in this cache; created when `create`, else -1 when unknown.
// `known` remembers the answers, unknown ones too, so that each file system is asked once.
std::int64_t fileSystemNumber(sqlite3* db, std::map<std::uint64_t, std::int64_t>& known,
                              std::uint64_t fsid, bool create)
{
    if (const auto it = known.find(fsid); it != known.end() && (it->second >= 0 || !create))
        return it->second;
    Statement find(db, "SELECT id FROM file_systems WHERE fsid = ?");
    if (!find)
        return -1;
    find.bind(1, std::int64_t(fsid));
    if (find.step() == SQLITE_ROW) {
        const std::int64_t id = sqlite3_column_int64(find.get(), 0);
        known.emplace(fsid, id);
        return id;
    }
    if (!create) {
        known.emplace(fsid, -1);
        return -1;
    }
    Statement add(db, "INSERT INTO file_systems(fsid) VALUES(?)");
    if (!add)
        return -1;
    add.bind(1, std::int64_t(fsid));
    if (add.step() != SQLITE_DONE)
        return -1;
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    known.insert_or_assign(fsid, id);
    return id;
}

} // namespace

void CacheEntry::fillFrom(const CacheEntry& other)
{
    if (!head)
        head = other.head;
    if (!tail)
        tail = other.tail;
    if (!whole)
        whole = other.whole;
    if (!picture)
        picture = other.picture;
}

QString ContentCache::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/dedupix/content-cache.sqlite");
}

std::unique_ptr<ContentCache>
ContentCache::open(const QString& path, std::optional<CacheNotice>& notice, std::int64_t maxEntries)
{
    notice.reset();
    const auto unavailable = [&](const QString& detail) {
        notice = CacheNotice{CacheNotice::Kind::Unavailable, path, {}, detail};
        return nullptr;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return unavailable(QStringLiteral("cannot make the folder %1").arg(folder));
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        int code = sqlite3_open_v2(name.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
        bool emptied = false;
        if (code == SQLITE_OK)
            code = prepare(db, emptied);
        if (code == SQLITE_OK) {
            if (emptied && !notice)
                notice = CacheNotice{CacheNotice::Kind::Emptied, path, {}, {}};
            return std::unique_ptr<ContentCache>(new ContentCache(db, maxEntries));
        }
        const QString reason = db ? sqliteError(db) : QStringLiteral("out of memory");
        sqlite3_close(db);
        if (code == SQLITE_CANTOPEN && attempt == 0 && QFileInfo::exists(path))
            return unavailable(QStringLiteral("made by a newer version of the program"));
        if (!isDamage(code) || attempt > 0)
            return unavailable(reason);
        // Damaged: moved aside, so that nothing of it is believed, and started afresh.
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        for (const char* suffix : {"-wal", "-shm"})
            QFile::remove(path + QLatin1StringView(suffix));
        if (!QFile::rename(path, aside))
            return unavailable(QStringLiteral("damaged, and it cannot be moved aside"));
        notice = CacheNotice{CacheNotice::Kind::Rebuilt, path, aside, reason};
    }
    return nullptr;
}

bool ContentCache::clear(const QString& path, QString* error)
{
    for (const QString& file :
         {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            if (error)
                *error = QStringLiteral("cannot remove %1").arg(file);
            return false;
        }
    }
    return true;
}

ContentCache::ContentCache(sqlite3* db, std::int64_t maxEntries)
    : m_db(db), m_maxEntries(maxEntries)
{
}

ContentCache::~ContentCache()
{
    sqlite3_close(m_db);
}

void ContentCache::findEach(std::size_t count,
                            const std::function<std::optional<CacheKey>(std::size_t)>& keyOf,
                            const std::function<void(std::size_t, const CacheEntry&)>& found)
{
    const std::lock_guard lock(m_lock);
    std::map<std::uint64_t, std::int64_t> numbers;
    // One cursor walks the table in key order beside the keys: keys that come in the order of
    // their inodes, as a search's files mostly do, are met by stepping to the next row, which
    // reads each page once, instead of by a descent from the root for each. A key behind the
    // cursor, or far ahead of it, seeks.
    Statement rows(m_db, "SELECT inode, size, modified, changed, head, tail, whole, picture, "
                         "width, height, seal, used FROM files WHERE fs = ? AND inode >= ? "
                         "ORDER BY inode");
    if (!rows || !execute(m_db, "BEGIN")) {
        m_problem = sqliteError(m_db);
        return;
    }
    // Stepping past this many rows of other files costs about what a seek does.
    constexpr int kStepsBeforeSeek = 32;
    // Inodes are compared as SQLite orders them, as signed numbers.
    // The cursor knows of the rows of `cursorFs` from the inode `from` on: the next is at
    // `rowInode`, or there is none when not `onRow`.
    std::int64_t cursorFs = -1; // -1: no cursor
    std::int64_t from = 0;
    std::int64_t rowInode = 0;
    bool onRow = false;
    const auto step = [&] {
        const int code = rows.step();
        onRow = code == SQLITE_ROW;
        if (onRow)
            rowInode = sqlite3_column_int64(rows.get(), 0);
        if (code == SQLITE_ROW || code == SQLITE_DONE)
            return SQLITE_OK;
        m_problem = sqliteError(m_db);
        cursorFs = -1; // the next key seeks afresh
        return code;
    };
    const auto seek = [&](std::int64_t fs, std::int64_t inode) {
        rows.reset();
        rows.bind(1, fs);
        rows.bind(2, inode);
        cursorFs = fs;
        from = inode;
        return step();
    };
    const std::int64_t day = today();
    // A bit a key, not the keys: a search a week after the last marks every entry it finds.
    std::vector<bool> toTouch;
    bool anyToTouch = false;
    int failure = SQLITE_OK;
    for (std::size_t k = 0; k < count && !isDamage(failure); ++k) {
        const std::optional<CacheKey> key = keyOf(k);
        if (!key)
            continue;
        const std::int64_t fs = fileSystemNumber(m_db, numbers, key->fileSystem, false);
        if (fs < 0)
            continue;
        const std::int64_t inode = std::int64_t(key->inode);
        if (fs != cursorFs || inode < from) {
            failure = seek(fs, inode);
        } else {
            for (int steps = 0; onRow && rowInode < inode && failure == SQLITE_OK; ++steps)
                failure = steps < kStepsBeforeSeek ? step() : seek(fs, inode);
            from = inode;
        }
        if (failure != SQLITE_OK || !onRow || rowInode != inode)
            continue;
        if (const std::optional<CacheEntry> entry = entryOfRow(rows.get(), 1, *key)) {
            if (sqlite3_column_int64(rows.get(), 11) + kUseGranularityDays <= day) {
                if (toTouch.empty())
                    toTouch.assign(count, false);
                toTouch[k] = true;
                anyToTouch = true;
            }
            found(k, *entry);
        }
    }
    rows.reset();
    execute(m_db, "COMMIT");
    if (!anyToTouch)
        return;
    Statement touch(m_db, "UPDATE files SET used = ? WHERE fs = ? AND inode = ?");
    if (!touch || !execute(m_db, "BEGIN IMMEDIATE"))
        return;
    for (std::size_t k = 0; k < count; ++k) {
        if (!toTouch[k])
            continue;
        const std::optional<CacheKey> key = keyOf(k);
        const std::int64_t fs = key ? fileSystemNumber(m_db, numbers, key->fileSystem, false) : -1;
        if (fs < 0)
            continue;
        touch.reset();
        touch.bind(1, day);
        touch.bind(2, fs);
        touch.bind(3, std::int64_t(key->inode));
        touch.step();
    }
    execute(m_db, "COMMIT");
}

std::vector<std::optional<CacheEntry>> ContentCache::find(const std::vector<CacheKey>& keys)
{
    std::vector<std::optional<CacheEntry>> found(keys.size());
    findEach(
        keys.size(), [&](std::size_t k) { return std::optional<CacheKey>(keys[k]); },
        [&](std::size_t k, const CacheEntry& entry) { found[k] = entry; });
    return found;
}

void ContentCache::store(const std::vector<std::pair<CacheKey, CacheEntry>>& entries)
{
    store(entries, std::vector<bool>(entries.size(), true));
}

void ContentCache::store(const std::vector<std::pair<CacheKey, CacheEntry>>& entries,
                         const std::vector<bool>& merge)
{
    if (entries.empty())
        return;
    const std::lock_guard lock(m_lock);
    if (!execute(m_db, "BEGIN IMMEDIATE")) {
        m_problem = sqliteError(m_db);
        return;
    }
    std::map<std::uint64_t, std::int64_t> numbers;
    Statement existing(m_db, "SELECT size, modified, changed, head, tail, whole, picture, width, "
                             "height, seal FROM files WHERE fs = ? AND inode = ?");
    Statement write(m_db, "INSERT OR REPLACE INTO files(fs, inode, size, modified, changed, "
                          "head, tail, whole, picture, width, height, used, seal) "
                          "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bool ok = existing && write;
    const std::int64_t day = today();
    // In the order of the table's key, so that each write lands beside the one before.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&entries](std::size_t a, std::size_t b) {
        const CacheKey& x = entries[a].first;
        const CacheKey& y = entries[b].first;
        return std::tie(x.fileSystem, x.inode) < std::tie(y.fileSystem, y.inode);
    });
    for (const std::size_t k : order) {
        const auto& [key, learnt] = entries[k];
        if (!ok)
            break;
        const std::int64_t fs = fileSystemNumber(m_db, numbers, key.fileSystem, true);
        if (fs < 0) {
            ok = false;
            break;
        }
        CacheEntry entry = learnt;
        if (merge[k]) {
            existing.reset();
            existing.bind(1, fs);
            existing.bind(2, std::int64_t(key.inode));
            if (existing.step() == SQLITE_ROW)
                if (const std::optional<CacheEntry> before = entryOfRow(existing.get(), 0, key))
                    entry.fillFrom(*before);
        }
        write.reset();
        write.bind(1, fs);
        write.bind(2, std::int64_t(key.inode));
        write.bind(3, key.size);
        write.bind(4, key.modifiedNs);
        write.bind(5, key.changedNs);
        write.bindOptional(6, entry.head);
        write.bindOptional(7, entry.tail);
        if (entry.whole)
            sqlite3_bind_blob(write.get(), 8, entry.whole->data(), 16, SQLITE_TRANSIENT);
        if (entry.picture) {
            write.bind(9, std::int64_t(entry.picture->hash));
            write.bind(10, entry.picture->width);
            write.bind(11, entry.picture->height);
        }
        write.bind(12, day);
        write.bind(13, sealOf(key, entry));
        ok = write.step() == SQLITE_DONE;
    }
    if (!ok) {
        m_problem = sqliteError(m_db);
        execute(m_db, "ROLLBACK");
        return;
    }
    if (!execute(m_db, "COMMIT")) {
        m_problem = sqliteError(m_db);
        execute(m_db, "ROLLBACK");
        return;
    }
    trim(std::int64_t(entries.size()));
}

std::int64_t ContentCache::entryCount()
{
    const std::lock_guard lock(m_lock);
    return countEntries();
}

bool ContentCache::holdsFilesOf(std::uint64_t fileSystem)
{
    const std::lock_guard lock(m_lock);
    Statement any(m_db, "SELECT 1 FROM files WHERE fs = "
                        "(SELECT id FROM file_systems WHERE fsid = ?) LIMIT 1");
    if (!any)
        return true; // as though it did: the look-up says what it meets
    any.bind(1, std::int64_t(fileSystem));
    return any.step() == SQLITE_ROW;
}

QString ContentCache::lastProblem() const
{
    const std::lock_guard lock(m_lock);
    return m_problem;
}

std::int64_t ContentCache::countEntries()
{
    Statement count(m_db, "SELECT count(*) FROM files");
    if (!count || count.step() != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(count.get(), 0);
}

void ContentCache::trim(std::int64_t written)
{
    // Counting the entries reads the whole table: it is done once, and again only when what was
    // written since (each write counted as a new entry) may have passed the bound.
    if (m_entriesAtMost < 0)
        m_entriesAtMost = countEntries();
    else
        m_entriesAtMost += written;
    if (m_entriesAtMost <= m_maxEntries)
        return;
    m_entriesAtMost = countEntries();
    const std::int64_t excess = m_entriesAtMost - m_maxEntries;
    if (excess <= 0)
        return;
    m_entriesAtMost = m_maxEntries;
    // The entries used longest ago go; of one day, the lowest inodes, so that it is decided.
    Statement drop(m_db, "DELETE FROM files WHERE (fs, inode) IN (SELECT fs, inode FROM files "
                         "ORDER BY used, fs, inode LIMIT ?)");
    if (!drop) {
        m_problem = sqliteError(m_db);
        return;
    }
    drop.bind(1, excess);
    if (drop.step() != SQLITE_DONE)
        m_problem = sqliteError(m_db);
}

} // namespace dedupix
