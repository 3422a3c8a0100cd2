// SPDX-License-Identifier: MIT
// Similar pictures: every picture among the collected files is decoded at a reduced size and
// hashed on the comparison threads; hashes that lie near enough form groups, found through an
// index over the hashes rather than by trying every pair.
#include "content_cache_use.h"
#include "file_reader.h"
#include "picture_decoder.h"
#include "search_phases.h"
#include "similar_groups.h"
#include "worker_threads.h"

#include <algorithm>
#include <atomic>
#include <tuple>
#include <unordered_map>

namespace dedupix {

namespace {

// What the threads learn of one picture; each writes only its own.
struct PictureSlot {
    std::size_t index = 0; // in the table
    PictureHash hash = 0;
    int width = 0;
    int height = 0;
    int error = 0;       // why it gave no hash: errno or a kPicture... value
    bool hashed = false; // decoded and unchanged while it was read
    bool plain = false;  // one flat tone: hashed, but like no other picture
};

QByteArrayView nameOf(QByteArrayView path)
{
    return path.sliced(path.lastIndexOf('/') + 1);
}

// The files to decode, in path order, so that the groups come out the same whatever order the
// earlier phases left the table in.
std::vector<PictureSlot> pictureFiles(const FileTable& table, const PictureDecoder& decoder)
{
    std::vector<PictureSlot> slots;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const FileRecord& r = table[i];
        if (r.Size > 0 && !r.errorListed && decoder.isPictureName(nameOf(r.Path())))
            slots.push_back(PictureSlot{i});
    }
    std::sort(slots.begin(), slots.end(), [&table](const PictureSlot& a, const PictureSlot& b) {
        return table[a.index].Path() < table[b.index].Path();
    });
    return slots;
}

void hashPicture(const FileTable& table, const PictureDecoder& decoder, PictureSlot& slot)
{
    FileReader reader = table.readerFor(table[slot.index]);
    switch (reader.open()) {
    case FileReader::Result::Ok: break;
    case FileReader::Result::Failed: slot.error = reader.error(); return;
    // A file changed or gone since the walk is not the picture the walk found; it is left out
    // as a changed file is left out of every other list.
    case FileReader::Result::Changed:
    case FileReader::Result::Missing: return;
    }
    const DecodedPicture picture = decoder.decode(reader.descriptor());
    if (picture.error != 0) {
        slot.error = picture.error;
        return;
    }
    // A picture rewritten while it was decoded may have given a hash of neither version.
    if (reader.checkUnchanged() != FileReader::Result::Ok)
        return;
    slot.hash = PerceptualHash(picture.gray);
    slot.plain = IsPlainPicture(picture.gray);
    slot.width = picture.width;
    slot.height = picture.height;
    slot.hashed = true;
}

void hashAll(SearchContext& ctx, const PictureDecoder& decoder, std::vector<PictureSlot*>& slots)
{
    std::atomic<std::size_t> next{0};
    std::atomic<qint64> done{0};
    auto work = [&] {
        for (;;) {
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= slots.size() || ctx.stopped())
                return;
            hashPicture(ctx.table, decoder, *slots[k]);
            ctx.control.setCounter(done.fetch_add(1, std::memory_order_relaxed) + 1);
        }
    };
    const int threads = std::min<int>(ComparisonThreads(ctx.control.threads), int(slots.size()));
    RunOnThreads(std::max(threads, 1), work);
}

// The best picture of a group comes first: the most pixels, then the largest file, then the
// newest; the path settles the rest.
bool betterPicture(const FileTable& table, const PictureSlot& a, const PictureSlot& b)
{
    const FileRecord& ra = table[a.index];
    const FileRecord& rb = table[b.index];
    const auto key = [](const PictureSlot& s, const FileRecord& r) {
        return std::make_tuple(qint64(s.width) * s.height, r.Size, r.modifiedNs);
    };
    if (key(a, ra) != key(b, rb))
        return key(a, ra) > key(b, rb);
    return ra.Path() < rb.Path();
}

} // namespace

void SimilarPicturesPhase(SearchContext& ctx)
{
    const PictureDecoder& decoder = PictureDecoder::instance();
    // The front ends say why before they search; without the decoder there is nothing to do.
    if (!decoder.available())
        return;
    ctx.announce(SearchPhase::HashingPictures);
    ctx.progress(SearchPhase::HashingPictures);
    std::vector<PictureSlot> slots = pictureFiles(ctx.table, decoder);
    // Pictures hashed by an earlier search, unchanged since, are not decoded again.
    const std::unique_ptr<ContentCacheUse> cache =
        slots.empty() ? nullptr : ContentCacheUse::open(ctx);
    std::vector<PictureSlot*> toHash;
    if (cache) {
        std::vector<bool> pictures(ctx.table.size(), false);
        std::unordered_map<std::int64_t, PictureSlot*> slotOf; // found in the cache's order
        for (PictureSlot& slot : slots) {
            pictures[std::size_t(slot.index)] = true;
            slotOf.emplace(std::int64_t(slot.index), &slot);
        }
        cache->lookUp(pictures, [&](std::int64_t index, const CacheEntry& entry) {
            if (const std::optional<CachedPicture>& picture = entry.picture) {
                PictureSlot& slot = *slotOf.at(index);
                slot.hash = picture->hash;
                slot.width = picture->width;
                slot.height = picture->height;
                slot.hashed = true;
            }
        });
    }
    for (PictureSlot& slot : slots)
        if (!slot.hashed)
            toHash.push_back(&slot);
    ctx.control.total = qint64(toHash.size());
    ctx.control.setCounter(0);
    hashAll(ctx, decoder, toHash);
    if (ctx.stopped())
        return;
    if (cache) {
        // Plain pictures are not kept: whether one is plain is not, and it is rare.
        for (const PictureSlot* slot : toHash)
            if (slot->hashed && !slot->plain)
                cache->learnPicture(std::int64_t(slot->index),
                                    CachedPicture{slot->hash, slot->width, slot->height});
        cache->save();
    }

    for (const PictureSlot& slot : slots) {
        FileRecord& r = ctx.table[slot.index];
        if (slot.error == 0 || r.errorListed)
            continue;
        r.errorListed = true;
        SearchProblem problem;
        problem.path = r.Path().toByteArray();
        problem.error = slot.error;
        ctx.events.problem(problem);
    }

    std::vector<const PictureSlot*> hashed;
    std::vector<PictureHash> hashes;
    for (const PictureSlot& slot : slots)
        if (slot.hashed && !slot.plain) {
            hashed.push_back(&slot);
            hashes.push_back(slot.hash);
        }
    const std::vector<std::int32_t> groupOf =
        GroupSimilar(hashes, MaxDistanceFor(ctx.criteria.options.similarityPercent));
    std::vector<std::vector<const PictureSlot*>> groups;
    for (std::size_t k = 0; k < hashed.size(); ++k) {
        if (groupOf[k] < 0)
            continue;
        if (std::size_t(groupOf[k]) >= groups.size())
            groups.resize(std::size_t(groupOf[k]) + 1);
        groups[std::size_t(groupOf[k])].push_back(hashed[k]);
    }
    std::int32_t number = 0;
    for (std::vector<const PictureSlot*>& group : groups) {
        std::sort(group.begin(), group.end(), [&ctx](const PictureSlot* a, const PictureSlot* b) {
            return betterPicture(ctx.table, *a, *b);
        });
        ++number;
        const PictureHash best = group.front()->hash;
        for (const PictureSlot* slot : group) {
            FileRecord& r = ctx.table[slot->index];
            const std::int32_t groupBefore = r.Group;
            r.Group = number;
            ctx.events.foundPicture(
                r, PictureFacts{slot->width, slot->height,
                                SimilarityPercent(HashDistance(slot->hash, best))});
            r.Group = groupBefore;
        }
    }
}

} // namespace dedupix
