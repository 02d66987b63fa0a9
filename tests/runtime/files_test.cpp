// Files and directories: the directory changes, small readers, the line reader and directory content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dalvex/files.h"
#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/strings.h"
#include "dalvex/system.h"
#include "host/host.h"
#include "scratch_directory.h"

namespace {

using Directories = dvxtest::HostTest;
using DirectoryListing = dvxtest::HostTest;
using Files = dvxtest::HostTest;

// Every case names a directory other than "/", so starting each one from the root shows that the
// call itself did the move. The second pass starts in the installation directory with that
// installation set to a missing name, which makes a fall-back to relative names visible.
TEST_F(Directories, InstallationSubdirectoriesAreEnteredThroughTheInstallation) {
    ScratchDirectory files;
    for (const char* name : {"PLUGINS", "macros", "RSRC", "help", "Tutorial"}) files.makeDirectory(name);
    files.install();
    struct Case {
        const char* name;
        // A plain function pointer is enough, as none of the six changes takes an argument; 0
        // means entered and -1 means the current directory was left alone.
        int32_t (*change)();
        const char* directory;
    };
    const Case cases[] = {
        {"installation", dirRestoreZorviWD, ""},   {"plug-ins", dirRestorePlugInsWD, "/PLUGINS"},
        {"macros", dirRestoreMacrosWD, "/macros"}, {"resources", dirRestoreRsrcWD, "/RSRC"},
        {"help", dirRestoreHelpWD, "/help"},       {"tutorial", dirRestoreTutorialWD, "/Tutorial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::current_path("/");
        EXPECT_EQ(c.change(), 0);
        EXPECT_EQ(currentDirectory(), files.root() + c.directory);
    }
    // Without the installation directory nothing is entered, even a subdirectory of the same name right here.
    std::filesystem::current_path(files.root());
    files.install("absent");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change(), -1);
        EXPECT_EQ(currentDirectory(), files.root());
    }
    files.install();
    // std::filesystem::remove deletes a directory only when it is empty, which help still is here.
    std::filesystem::remove(files.path("help"));
    EXPECT_EQ(dirRestoreHelpWD(), -1) << "a missing subdirectory";
}

TEST_F(Directories, TheUsersCurrentDirectoryComesFromThePreferences) {
    ScratchDirectory files;
    // Value-initialised, so the directory field starts out as an empty string.
    PREFS prefs{};
    gPrefsPtr = nullptr;
    EXPECT_EQ(dirRestoreCurrentWD(), -1);
    gPrefsPtr = &prefs;
    std::snprintf(prefs.currentDirectory, sizeof prefs.currentDirectory, "%s", files.makeDirectory("work").c_str());
    EXPECT_EQ(dirRestoreCurrentWD(), 0);
    EXPECT_EQ(currentDirectory(), files.path("work"));
    // With every byte set, a reader that looked for the terminator without minding the field's
    // size would run on into whatever follows. The expected answer is a plain failure.
    std::memset(prefs.currentDirectory, 'x', sizeof prefs.currentDirectory);  // no NUL at all
    EXPECT_EQ(dirRestoreCurrentWD(), -1);
    // The preferences live on this test's stack, so the global pointer must not outlast them.
    gPrefsPtr = nullptr;
}

// Failure takes two steps: the call that finds the directory gone reports it and stays put, but
// rewrites the record, and only the following call enters the installation.
TEST_F(Directories, AGoneCatalogueDirectoryBecomesTheInstallation) {
    ScratchDirectory files;
    files.install();
    const std::string catalogue = files.makeDirectory("catalogue");
    WINDOW window{};
    CATALOGUE record{};
    gWindow = &window;
    EXPECT_NE(dirRestoreCatalogWD(), 0) << "no catalogue record";
    window.catalogue = &record;
    // The field gets its own dumpstr copy instead of a pointer into the local string, because it
    // is handed to FreeSafe at the end, by which time it holds another path.
    record.directory = dumpstr(catalogue.c_str());
    std::filesystem::current_path("/");
    record.notEntered = 1;
    EXPECT_NE(dirRestoreCatalogWD(), 0);
    EXPECT_EQ(currentDirectory(), "/") << "the flag keeps the directory";
    record.notEntered = 0;
    EXPECT_EQ(dirRestoreCatalogWD(), 0);
    EXPECT_EQ(currentDirectory(), catalogue);
    // The process is still standing in this directory when it is removed, so the next line moves
    // to "/" before anything asks for the current directory again.
    std::filesystem::remove(catalogue);
    std::filesystem::current_path("/");
    EXPECT_NE(dirRestoreCatalogWD(), 0);
    EXPECT_EQ(currentDirectory(), "/") << "the directory stays where it was";
    EXPECT_STREQ(record.directory, QUELPATH);
    EXPECT_EQ(dirRestoreCatalogWD(), 0) << "the next change enters the installation";
    EXPECT_EQ(currentDirectory(), files.root());
    FreeSafe(record.directory);
    gWindow = nullptr;
}

TEST_F(Files, SmallReadersAnswerZeroOrNullForWhatCannotBeOpened) {
    ScratchDirectory files;
    // The explicit length 5 keeps the NUL in the middle; built from the literal alone, the string
    // would stop after "ab".
    const std::string path = files.write("data.bin", std::string("ab\0cd", 5));
    EXPECT_TRUE(ioFileExist(path.c_str()));
    EXPECT_EQ(ioGetFileSize(path.c_str()), 5);
    char* content = ioGetFileContent(path.c_str());
    ASSERT_NE(content, nullptr);
    // Six bytes are compared: the five of the file and the terminator the reader adds behind them.
    EXPECT_EQ(std::string(content, 6), std::string("ab\0cd\0", 6));
    Free(content);
    const std::string empty = files.write("empty", "");
    content = ioGetFileContent(empty.c_str());
    // An empty file gives an allocated empty string, not null. This is how a caller tells it from
    // a file that cannot be opened, since the size is 0 for both.
    ASSERT_NE(content, nullptr);
    EXPECT_STREQ(content, "");
    Free(content);
    // A missing path, an existing directory and an empty name must all get the same answers. The
    // directory matters because fopen can succeed on one for reading.
    for (const std::string& absent : {files.path("absent"), files.root(), std::string()}) {
        SCOPED_TRACE(absent);
        EXPECT_FALSE(ioFileExist(absent.c_str()));
        EXPECT_EQ(ioGetFileSize(absent.c_str()), 0);
        EXPECT_EQ(ioGetFileContent(absent.c_str()), nullptr);
    }
    files.install();
    files.write("Config/Setup.TXT", "found");
    content = ioGetFileContent("\\config\\setup.txt");
    ASSERT_NE(content, nullptr) << "rooted at the installation, either separator, any case";
    EXPECT_STREQ(content, "found");
    Free(content);
}

// Reads a whole file through ioScanLine and returns its lines, checking after each that the bytes
// behind the line capacity are untouched. It opens in binary mode so that carriage returns reach
// the reader unchanged.
std::vector<std::string> allLines(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<std::string> lines;
    // The eight extra bytes are a guard zone filled with '#', so a terminator written one place
    // too far shows up at index IO_LINE_CAPACITY.
    char buffer[IO_LINE_CAPACITY + 8];
    std::memset(buffer, '#', sizeof buffer);
    // Zero means end of file only. A blank line must still answer nonzero, otherwise the "empty
    // lines" case would stop after "a".
    while (ioScanLine(file, buffer) != 0) {
        EXPECT_EQ(buffer[IO_LINE_CAPACITY], '#') << "nothing written past the caller's 513 bytes";
        lines.push_back(buffer);
    }
    std::fclose(file);
    return lines;
}

TEST_F(Files, LinesEndAtLineFeedsCarriageReturnsOrBoth) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // 700 characters do not fit one call, so they come back as pieces of 512 and 188.
    const std::string longLine(700, 'L');
    // This line fills the buffer exactly, and its line feed is still unread when the text is full.
    // That line feed must not turn up as an extra empty line before "after".
    const std::string exact(512, 'E');
    // Each of these is 512 bytes with its line feed. Three take bytes 0 to 1535, the 511 'y' take
    // 1536 to 2046, the carriage return is byte 2047 and its line feed is the first byte of the
    // next block.
    const std::string lines511 = std::string(511, 'x') + "\n";
    const Case cases[] = {
        {"line feeds", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"carriage returns", "a\rb\r", {"a", "b"}},
        {"empty lines", "a\n\nb\r\n\r\nc\n", {"a", "", "b", "", "c"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"last line without end", "a\nlast", {"a", "last"}},
        {"empty file", "", {}},
        {"CR LF across the refill",  // the carriage return is byte 2047, the last of the first block
         lines511 + lines511 + lines511 + std::string(511, 'y') + "\r\nnext\n",
         {std::string(511, 'x'), std::string(511, 'x'), std::string(511, 'x'), std::string(511, 'y'), "next"}},
        {"long line in pieces", longLine + "\n", {longLine.substr(0, 512), longLine.substr(512)}},
        {"line of exactly 512", exact + "\nafter\n", {exact, "after"}},
    };
    ScratchDirectory files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same file and opens it anew. The C library may hand out the same
        // FILE address again, so text read ahead for one case must not leak into the next.
        EXPECT_EQ(allLines(files.write("lines.txt", c.text)), c.lines);
    }
}

TEST_F(Files, TheLineReaderKnowsWhichFileItReadAhead) {
    ScratchDirectory files;
    std::FILE* first = std::fopen(files.write("first", "one\ntwo\n").c_str(), "rb");
    std::FILE* second = std::fopen(files.write("second", "uno\ndos\n").c_str(), "rb");
    char line[IO_LINE_CAPACITY];
    ASSERT_GT(ioScanLine(first, line), 0);
    EXPECT_STREQ(line, "one");
    // "one" and "uno" take four bytes each with their line feeds, so offset 4 is the second line
    // in both files. A read-ahead recognised by position alone would give "two" where "dos" is
    // expected.
    std::fseek(second, 4, SEEK_SET);  // the second file at a position the first one will have too
    std::fseek(first, 4, SEEK_SET);
    ASSERT_GT(ioScanLine(second, line), 0);
    EXPECT_STREQ(line, "dos");
    ASSERT_GT(ioScanLine(first, line), 0);
    EXPECT_STREQ(line, "two");
    std::rewind(first);
    ASSERT_GT(ioScanLine(first, line), 0);
    EXPECT_STREQ(line, "one") << "a seek drops what was read ahead";
    EXPECT_EQ(ioScanLine(nullptr, line), 0);
    std::fclose(first);
    std::fclose(second);
}

// One line comes to 14 to 16 bytes and a file to 4690, more than two blocks of 2048, so the turns
// also fall between refills and not just within one block.
TEST_F(Files, FilesReadInTurnEachKeepTheirLines) {
    // Three files of 300 lines read a line at a time in turn: every line of each, in order.
    ScratchDirectory files;
    std::vector<std::FILE*> open;
    for (int f = 0; f < 3; ++f) {
        std::string text;
        for (int k = 0; k < 300; ++k) text += "file " + std::to_string(f) + " line " + std::to_string(k) + "\n";
        open.push_back(std::fopen(files.write("turn" + std::to_string(f), text).c_str(), "rb"));
        ASSERT_NE(open.back(), nullptr);
    }
    char line[IO_LINE_CAPACITY];
    for (int k = 0; k < 300; ++k)
        for (int f = 0; f < 3; ++f) {
            ASSERT_GT(ioScanLine(open[f], line), 0) << f << " " << k;
            ASSERT_EQ(std::string(line), "file " + std::to_string(f) + " line " + std::to_string(k));
        }
    for (std::FILE* file : open) {
        EXPECT_EQ(ioScanLine(file, line), 0);
        std::fclose(file);
    }
}

// Collects what the two directory callbacks report; they reach it through the untyped user
// pointer.
struct Seen {
    std::vector<std::pair<std::string, int32_t>> files;
    std::vector<std::string> directories;
};

TEST_F(Files, DirectoryContentListsFilesWithTheirTypesAndSubdirectories) {
    ScratchDirectory files;
    files.write("list/scene.x", "");
    // The upper-case extension checks that the type is recognised whatever the letter case.
    files.write("list/run.TCL", "");
    files.write("list/notes", "");
    files.makeDirectory("list/sub");
    // A directory with a file's extension must be listed among the subdirectories and not as a
    // file of type X.
    files.makeDirectory("list/other.x");
    // Neither listing function takes a path; both work on the current directory.
    std::filesystem::current_path(files.path("list"));
    Seen seen;
    EXPECT_EQ(GetDirectoryContent([](const char* name, void* user,
                                     int32_t type) { static_cast<Seen*>(user)->files.emplace_back(name, type); },
                                  &seen),
              1);
    EXPECT_EQ(
        GetDirectorySubDirectory(
            [](const char* name, void* user) { static_cast<Seen*>(user)->directories.emplace_back(name); }, &seen),
        1);
    // The order in which a directory yields its entries is not defined, so both lists are sorted
    // before comparing.
    std::sort(seen.files.begin(), seen.files.end());
    std::sort(seen.directories.begin(), seen.directories.end());
    const std::vector<std::pair<std::string, int32_t>> expectedFiles = {
        {"notes", FILETYPE_NONE}, {"run.TCL", FILETYPE_TCL}, {"scene.x", FILETYPE_X}};
    EXPECT_EQ(seen.files, expectedFiles);
    EXPECT_EQ(seen.directories, (std::vector<std::string>{"other.x", "sub"}));
}

TEST_F(DirectoryListing, OpeningEntersTheDirectoryUnlessItCannotBeListed) {
    ScratchDirectory files;
    files.write("listed/a", "");
    files.write("listed/b", "");
    std::filesystem::current_path(files.root());
    DVX_DIR* listing = dvx_opendir((files.root() + "\\listed").c_str());
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(currentDirectory(), files.path("listed"));
    std::vector<std::string> names;
    while (const char* name = dvx_readdir(listing)) names.emplace_back(name);
    std::sort(names.begin(), names.end());
    // The raw listing includes "." and "..", unlike GetDirectorySubDirectory above, so callers
    // have to skip them themselves.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a", "b"}));
    // Reading again after the end keeps answering null until the listing is closed.
    EXPECT_EQ(dvx_readdir(listing), nullptr);
    EXPECT_EQ(dvx_closedir(listing), 0);
    EXPECT_EQ(dvx_opendir(files.path("absent").c_str()), nullptr);
    EXPECT_EQ(currentDirectory(), files.path("listed")) << "a failed listing leaves the directory";
    EXPECT_EQ(dvx_opendir(nullptr), nullptr);
    EXPECT_EQ(dvx_readdir(nullptr), nullptr);
    EXPECT_EQ(dvx_closedir(nullptr), -1);
}

TEST_F(DirectoryListing, ListingInPlaceLeavesTheCurrentDirectoryAndRunsSideBySide) {
    ScratchDirectory files;
    files.write("cache/ccf1", "");
    files.write("cache/ccf2", "");
    files.write("other/x", "");
    std::filesystem::current_path(files.root());
    DVX_DIR* relative = dirOpenListing("cache");
    DVX_DIR* absolute = dirOpenListing(files.path("other").c_str());
    ASSERT_NE(relative, nullptr);
    ASSERT_NE(absolute, nullptr);
    std::vector<std::string> cache, other;
    // The listings have four and three entries, so one ends a round earlier than the other. It is
    // still read in that round and must go on answering null; the loop stops once both do.
    for (;;) {
        const char* a = dvx_readdir(relative);
        const char* b = dvx_readdir(absolute);
        if (a == nullptr && b == nullptr) break;
        if (a != nullptr) cache.emplace_back(a);
        if (b != nullptr) other.emplace_back(b);
    }
    std::sort(cache.begin(), cache.end());
    std::sort(other.begin(), other.end());
    EXPECT_EQ(cache, (std::vector<std::string>{".", "..", "ccf1", "ccf2"}));
    EXPECT_EQ(other, (std::vector<std::string>{".", "..", "x"}));
    EXPECT_EQ(currentDirectory(), files.root());
    dvx_closedir(relative);
    dvx_closedir(absolute);
    EXPECT_EQ(dirOpenListing(files.path("absent").c_str()), nullptr);
    EXPECT_EQ(dirOpenListing(nullptr), nullptr);
}

}  // namespace
