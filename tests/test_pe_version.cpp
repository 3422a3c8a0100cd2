// SPDX-License-Identifier: MIT
// Reading the file version of PE images built here byte by byte, whole, damaged and cut short.
#include "file_details.h"
#include "fixture_tree.h"
#include "pe_version.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>

namespace dedupix {
namespace {

using test::FixtureTree;

// Layout of the images made by buildPe: DOS header, PE header at 0x80, the optional header, the
// section table with one ".rsrc" section whose file offset differs from its address in memory.
constexpr int kPeOffset = 0x80;
constexpr int kCoffOffset = kPeOffset + 4;
constexpr int kOptionalOffset = kCoffOffset + 20;
constexpr int kRsrcFileOffset = 0x200;
constexpr std::uint32_t kRsrcRva = 0x3000;

// Layout of the resource tree inside ".rsrc": the root lists an icon (type 3) before the version
// (type 16); each type has one name and one language. The icon's data is a decoy version block.
constexpr int kRoot = 0;       // directory with 2 entries: 16 + 2 * 8 bytes
constexpr int kIconNames = 32; // directories with 1 entry: 24 bytes each
constexpr int kVersionNames = 56;
constexpr int kIconLanguages = 80;
constexpr int kVersionLanguages = 104;
constexpr int kIconData = 128; // data entries: 16 bytes each
constexpr int kVersionData = 144;
constexpr int kIconBlock = 160; // version blocks: 92 bytes each
constexpr int kVersionBlock = 252;
constexpr int kRsrcSize = 344;

constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr FileVersionWords kDecoy{0x00090009, 0x00090009};

struct PeOptions {
    bool pe32Plus = false;
    FileVersionWords version{0x00050001, 0x0A280000}; // 5.1.2600.0
};

void put16(QByteArray& b, qsizetype at, std::uint32_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void put32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

std::uint32_t optionalHeaderSize(bool pe32Plus)
{
    return pe32Plus ? 112 + 16 * 8 : 96 + 16 * 8;
}

int sectionTableOffset(bool pe32Plus)
{
    return kOptionalOffset + int(optionalHeaderSize(pe32Plus));
}

// A resource directory at `at` (within ".rsrc") with one entry per (id, target).
void putDirectory(QByteArray& rsrc, int at,
                  std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries)
{
    put16(rsrc, at + 14, std::uint32_t(entries.size())); // id entries only
    int entry = at + 16;
    for (const auto& [id, target] : entries) {
        put32(rsrc, entry, id);
        put32(rsrc, entry + 4, target);
        entry += 8;
    }
}

void putVersionBlock(QByteArray& rsrc, int at, FileVersionWords words)
{
    put16(rsrc, at, 92);     // wLength
    put16(rsrc, at + 2, 52); // wValueLength
    const char16_t key[] = u"VS_VERSION_INFO";
    for (int i = 0; i < 16; ++i)
        put16(rsrc, at + 6 + 2 * i, key[i]);
    const int fixed = at + 40;
    put32(rsrc, fixed, 0xFEEF04BD);
    put32(rsrc, fixed + 4, 0x00010000);
    put32(rsrc, fixed + 8, words.ms);
    put32(rsrc, fixed + 12, words.ls);
    // Product version differs, so reading the wrong words shows.
    put32(rsrc, fixed + 16, 0x00070007);
    put32(rsrc, fixed + 20, 0x00070007);
}

QByteArray buildResources(FileVersionWords version)
{
    QByteArray rsrc(kRsrcSize, '\0');
    putDirectory(rsrc, kRoot,
                 {{3, kSubdirectory | kIconNames}, {16, kSubdirectory | kVersionNames}});
    putDirectory(rsrc, kIconNames, {{1, kSubdirectory | kIconLanguages}});
    putDirectory(rsrc, kVersionNames, {{1, kSubdirectory | kVersionLanguages}});
    putDirectory(rsrc, kIconLanguages, {{0x409, kIconData}});
    putDirectory(rsrc, kVersionLanguages, {{0x409, kVersionData}});
    put32(rsrc, kIconData, kRsrcRva + kIconBlock);
    put32(rsrc, kIconData + 4, 92);
    put32(rsrc, kVersionData, kRsrcRva + kVersionBlock);
    put32(rsrc, kVersionData + 4, 92);
    putVersionBlock(rsrc, kIconBlock, kDecoy);
    putVersionBlock(rsrc, kVersionBlock, version);
    return rsrc;
}

// A minimal PE image whose last byte is the last byte of the version block, so that any shorter
// copy lacks part of what the parser needs.
QByteArray buildPe(const PeOptions& options = {})
{
    QByteArray image(kRsrcFileOffset, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 0x3C, kPeOffset);
    image.replace(kPeOffset, 4, QByteArrayView("PE\0\0", 4));

    put16(image, kCoffOffset, options.pe32Plus ? 0x8664 : 0x14C); // machine
    put16(image, kCoffOffset + 2, 1);                             // sections
    put16(image, kCoffOffset + 16, optionalHeaderSize(options.pe32Plus));

    put16(image, kOptionalOffset, options.pe32Plus ? 0x20B : 0x10B);
    const int directories = kOptionalOffset + (options.pe32Plus ? 112 : 96);
    put32(image, directories - 4, 16); // NumberOfRvaAndSizes
    put32(image, directories + 2 * 8, kRsrcRva);
    put32(image, directories + 2 * 8 + 4, kRsrcSize);

    const int section = sectionTableOffset(options.pe32Plus);
    image.replace(section, 5, ".rsrc");
    put32(image, section + 8, kRsrcSize);        // VirtualSize
    put32(image, section + 12, kRsrcRva);        // VirtualAddress
    put32(image, section + 16, kRsrcSize);       // SizeOfRawData
    put32(image, section + 20, kRsrcFileOffset); // PointerToRawData
    return image + buildResources(options.version);
}

TEST(PeVersion, ReadsTheFileVersionOfPe32AndPe32Plus)
{
    for (const bool pe32Plus : {false, true}) {
        for (const FileVersionWords words :
             {FileVersionWords{0x00050001, 0x0A280000}, FileVersionWords{0xFFFFFFFF, 0x00000001},
              FileVersionWords{0, 0}}) {
            SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
            const QByteArray image = buildPe({pe32Plus, words});
            EXPECT_EQ(PeFileVersionFromBytes(image), words);

            FixtureTree tree;
            EXPECT_EQ(PeFileVersionFromFile(tree.write("app.exe", image)), words);
        }
    }
}

TEST(PeVersion, GetFileVersionGivesTheTextOfAFileOnDisk)
{
    FixtureTree tree;
    // A name that is not UTF-8 must be opened by its bytes, and a path of any length works.
    for (const QByteArray& folder : {QByteArray(), test::deepFolders()}) {
        const QByteArray path = tree.write(folder + "\xff\xfe lib.dll", buildPe());
        EXPECT_EQ(GetFileVersion(path), QByteArrayLiteral("5.01.2600.00")) << path.size();
    }
}

// One damage to an otherwise valid image; each must make the version unreadable.
struct Damage {
    const char* what;
    std::function<void(QByteArray&)> apply;
};

TEST(PeVersion, DamagedImagesGiveNothing)
{
    const int sections = sectionTableOffset(false);
    const int rsrc = kRsrcFileOffset;
    const int directories = kOptionalOffset + 96;
    const std::vector<Damage> damages = {
        {"no MZ", [](QByteArray& b) { b[1] = 'X'; }},
        {"PE header past the end", [](QByteArray& b) { put32(b, 0x3C, 0xFFFFFFF0); }},
        {"PE header offset near 4 GiB", [](QByteArray& b) { put32(b, 0x3C, 0xFFFFFFFF); }},
        {"no PE signature", [](QByteArray& b) { b[kPeOffset + 2] = 'X'; }},
        {"unknown optional header magic", [](QByteArray& b) { put16(b, kOptionalOffset, 0x107); }},
        {"optional header too small for the resource entry",
         [](QByteArray& b) { put16(b, kCoffOffset + 16, 96 + 2 * 8); }},
        {"optional header longer than the file",
         [](QByteArray& b) { put16(b, kCoffOffset + 16, 0xFFFF); }},
        {"only two data directories", [=](QByteArray& b) { put32(b, directories - 4, 2); }},
        {"no resource directory", [=](QByteArray& b) { put32(b, directories + 16, 0); }},
        {"resource address in no section",
         [=](QByteArray& b) { put32(b, directories + 16, 0x9000); }},
        {"no sections", [](QByteArray& b) { put16(b, kCoffOffset + 2, 0); }},
        {"section table longer than the file",
         [](QByteArray& b) { put16(b, kCoffOffset + 2, 0xFFFF); }},
        {"section data past the end", [=](QByteArray& b) { put32(b, sections + 20, 0xFFFFFF00); }},
        {"section without raw data", [=](QByteArray& b) { put32(b, sections + 16, 0); }},
        {"no version type", [=](QByteArray& b) { put32(b, rsrc + kRoot + 24, 17); }},
        {"version type is a leaf",
         [=](QByteArray& b) { put32(b, rsrc + kRoot + 28, kVersionNames); }},
        {"version type listed as a name",
         [=](QByteArray& b) { put32(b, rsrc + kRoot + 24, kSubdirectory | 16); }},
        {"named entries said to fill the section, hiding the version id",
         [=](QByteArray& b) {
             put16(b, rsrc + kRoot + 12, 0xFFFF);
             put16(b, rsrc + kRoot + 14, 0xFFFF);
         }},
        {"name directory points at the root (a cycle)",
         [=](QByteArray& b) { put32(b, rsrc + kVersionNames + 20, kSubdirectory | kRoot); }},
        {"language directory points at itself",
         [=](QByteArray& b) {
             put32(b, rsrc + kVersionLanguages + 20, kSubdirectory | kVersionLanguages);
         }},
        {"name directory empty", [=](QByteArray& b) { put16(b, rsrc + kVersionNames + 14, 0); }},
        {"name entry is a leaf",
         [=](QByteArray& b) { put32(b, rsrc + kVersionNames + 20, kVersionData); }},
        {"directory offset past the section",
         [=](QByteArray& b) { put32(b, rsrc + kRoot + 28, kSubdirectory | 0x7FFFFFFF); }},
        {"data entry offset past the section",
         [=](QByteArray& b) { put32(b, rsrc + kVersionLanguages + 20, kRsrcSize - 8); }},
        {"data address in no section",
         [=](QByteArray& b) { put32(b, rsrc + kVersionData, 0xFFFFFFF0); }},
        {"data size too small", [=](QByteArray& b) { put32(b, rsrc + kVersionData + 4, 91); }},
        {"data runs past the section",
         [=](QByteArray& b) { put32(b, rsrc + kVersionData, kRsrcRva + kRsrcSize - 40); }},
        {"block length too small", [=](QByteArray& b) { put16(b, rsrc + kVersionBlock, 91); }},
        {"no fixed information", [=](QByteArray& b) { put16(b, rsrc + kVersionBlock + 2, 0); }},
        {"wrong key", [=](QByteArray& b) { b[rsrc + kVersionBlock + 6] = 'W'; }},
        {"key without terminator",
         [=](QByteArray& b) { put16(b, rsrc + kVersionBlock + 6 + 30, 'X'); }},
        {"wrong signature",
         [=](QByteArray& b) { put32(b, rsrc + kVersionBlock + 40, 0xFEEF04BE); }},
    };
    const QByteArray valid = buildPe();
    ASSERT_TRUE(PeFileVersionFromBytes(valid).has_value());
    for (const Damage& damage : damages) {
        QByteArray image = valid;
        damage.apply(image);
        EXPECT_EQ(PeFileVersionFromBytes(image), std::nullopt) << damage.what;
    }
}

TEST(PeVersion, TolerableOddities)
{
    const PeOptions options;
    const int sections = sectionTableOffset(false);
    const int rsrc = kRsrcFileOffset;
    const std::vector<Damage> oddities = {
        // Entry counts larger than what the section holds are cut to what it holds.
        {"inflated language count",
         [=](QByteArray& b) { put16(b, rsrc + kVersionLanguages + 14, 0xFFFF); }},
        // The loader pads a section in memory; the resources may live in that part's file bytes.
        {"virtual size 0", [=](QByteArray& b) { put32(b, sections + 8, 0); }},
        {"longer block with children", [=](QByteArray& b) { put16(b, rsrc + kVersionBlock, 400); }},
    };
    for (const Damage& oddity : oddities) {
        QByteArray image = buildPe(options);
        oddity.apply(image);
        EXPECT_EQ(PeFileVersionFromBytes(image), options.version) << oddity.what;
    }
}

TEST(PeVersion, EveryShorterCopyGivesNothing)
{
    for (const bool pe32Plus : {false, true}) {
        const QByteArray image = buildPe({pe32Plus, {0x00020003, 0x00010005}});
        for (qsizetype length = 0; length < image.size(); ++length) {
            ASSERT_EQ(PeFileVersionFromBytes(QByteArrayView(image).first(length)), std::nullopt)
                << "length " << length;
        }
    }
    // The same through the file reader, at a few lengths around the structures.
    FixtureTree tree;
    const QByteArray image = buildPe();
    for (const qsizetype length : {1, 63, 64, kOptionalOffset + 100, kRsrcFileOffset + 100,
                                   kRsrcSize + kRsrcFileOffset - 1}) {
        const QByteArray path = tree.write("cut.exe", image.left(length));
        EXPECT_EQ(PeFileVersionFromFile(path), std::nullopt) << "length " << length;
        EXPECT_EQ(GetFileVersion(path), QByteArray()) << "length " << length;
    }
}

TEST(PeVersion, FilesThatAreNotPeImagesGiveNothing)
{
    FixtureTree tree;
    const QByteArray fifo = tree.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    const std::vector<std::pair<const char*, QByteArray>> paths = {
        {"missing", tree.path("missing.exe")},
        {"empty", tree.write("empty.exe", {})},
        {"text", tree.write("notes.exe", "MZ but nothing else\n")},
        {"folder", tree.mkdir("folder.exe")},
        // Opening a FIFO without a writer would block; it must be refused at once.
        {"fifo", fifo},
    };
    for (const auto& [what, path] : paths) {
        EXPECT_EQ(PeFileVersionFromFile(path), std::nullopt) << what;
        EXPECT_EQ(GetFileVersion(path), QByteArray()) << what;
    }
}

} // namespace
} // namespace dedupix
