// The names of images and of their folders, and the order a search of folders finds images
// in: the rules the command and the page in the browser share.
#include "records/image_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace {

struct NameCase {
    const char* what;
    std::string name;
    bool image;
};

void PrintTo(const NameCase& testCase, std::ostream* os) { *os << testCase.what; }

class ImageName : public testing::TestWithParam<NameCase> {};

TEST_P(ImageName, IsAnImageByItsExtension) {
    EXPECT_EQ(records::IsImageName(GetParam().name), GetParam().image) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ImageName,
    testing::Values(NameCase{"d88", "Disk 1.d88", true}, NameCase{"d77", "game.d77", true},
                    NameCase{"88d", "game.88d", true}, NameCase{"upper case", "GAME.D88", true},
                    NameCase{"mixed case", "game.D88.Gz", true},
                    NameCase{"compressed", "game.d88.gz", true},
                    NameCase{"compressed, upper case", "GAME.88D.GZ", true},
                    NameCase{"gzip alone", "game.gz", false},
                    NameCase{"compressed twice", "game.d88.gz.gz", false},
                    NameCase{"more after the extension", "game.d88.bak", false},
                    NameCase{"extension without a dot", "gamed88", false},
                    NameCase{"another image format", "game.dsk", false},
                    NameCase{"only the extension", ".d88", true}),
    test_support::ByWhat());

struct FolderCase {
    const char* what;
    std::string image;
    std::string folder;
};

void PrintTo(const FolderCase& testCase, std::ostream* os) { *os << testCase.what; }

class ImageFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(ImageFolder, IsNamedAfterTheImage) {
    EXPECT_EQ(records::FolderNameOf(GetParam().image), GetParam().folder) << GetParam().image;
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageFolder,
    testing::Values(FolderCase{"name less its extension", "Disk 1.d88", "Disk 1"},
                    FolderCase{"only the last extension", "a.b.d88", "a.b"},
                    FolderCase{"the folders on the way go", "PC-88/games/a.d88", "a"},
                    FolderCase{"compressed", "games.d88.gz", "games"},
                    FolderCase{"compressed, upper case", "GAMES.D88.GZ", "GAMES"},
                    FolderCase{"gzip the only extension", "games.gz", "games"},
                    FolderCase{"a leading dot is no extension", ".d88", ".d88.files"},
                    FolderCase{"compressed with a leading dot", ".d88.gz", ".d88"},
                    FolderCase{"a hidden image", ".old.d88", ".old"},
                    FolderCase{"no extension", "games", "games.files"},
                    FolderCase{"the folder itself", "..d88", "..d88.files"},
                    FolderCase{"the folder above", "...d88", "...d88.files"},
                    FolderCase{"the folder above, compressed", "...d88.gz", "...d88.gz.files"},
                    FolderCase{"the standard input", "-", "stdin"}),
    test_support::ByWhat());

// A volume's folders: the image's place in the tree, its own folder, and its disk's when it
// holds several.
TEST(VolumeFolders, AreTheTreeTheImageAndTheDisk) {
    EXPECT_EQ(records::VolumeFolderNames({"coll", "PC-88"}, "coll/PC-88/Game.d88", 1, true),
              (std::vector<std::string>{"coll", "PC-88", "Game", "disk1"}));
    EXPECT_EQ(records::VolumeFolderNames({}, "Game.d88", 0, false),
              (std::vector<std::string>{"Game"}));
    EXPECT_EQ(
        common::PathInside("out/", records::VolumeFolderNames({"coll"}, "coll/Game.d77", 0, true)),
        "out/coll/Game/disk0");
}

// Folder by folder, each folder's names by their bytes: a folder's contents come where the
// folder's name comes among its neighbours, whatever the character after the name; UTF-8
// names in the order of their bytes, which is their characters' order.
TEST(SearchOrder, IsFolderByFolderInTheOrderOfTheBytes) {
    const std::vector<std::string> order = {
        "coll/B.d88",
        "coll/a/x.d88",
        "coll/a/z/y.d88",
        "coll/a!.d88",
        "coll/a.d88",
        "coll/a.d88.gz",
        "coll/\xEF\xBD\xB1.d88",      // ｱ (U+FF71)
        "coll/\xF0\xA0\x80\x8B.d88",  // U+2000B
    };
    for (std::size_t turn = 0; turn < order.size(); ++turn) {
        std::vector<std::string> sorted(order.rbegin(), order.rend());
        std::rotate(sorted.begin(), sorted.begin() + static_cast<long>(turn), sorted.end());
        std::sort(sorted.begin(), sorted.end(), records::FoundBefore);
        EXPECT_EQ(sorted, order);
    }
    for (const std::string& path : order) EXPECT_FALSE(records::FoundBefore(path, path)) << path;
    EXPECT_TRUE(records::FoundBefore("coll/a", "coll/a/x.d88")) << "a folder before its contents";
}

}  // namespace
