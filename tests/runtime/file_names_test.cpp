// File names, types and path texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dalvex/files.h"
#include "dalvex/memory.h"
#include "host/host.h"

namespace {

using FileNames = dvxtest::HostTest;

// A dot starts an extension unless it is the first or last character of the last component: ".tcl"
// and "trailing." have none, and the dot in "dir.v2/model" belongs to a directory. An extension
// with no known type is still split off, with FILETYPE_NONE. Base and extension joined always give
// the name back.
TEST_F(FileNames, ExtensionsSplitAtTheLastDotOfTheLastComponent) {
    struct Case {
        const char* name;
        const char* base;
        const char* extension;
        int32_t type;
    };
    const Case cases[] = {
        {"scene.x", "scene", ".x", FILETYPE_X},        {"dir.v2/model", "dir.v2/model", "", FILETYPE_NONE},
        {".tcl", ".tcl", "", FILETYPE_NONE},           {"script.TCL", "script", ".TCL", FILETYPE_TCL},
        {"trailing.", "trailing.", "", FILETYPE_NONE}, {"a.b.db", "a.b", ".db", FILETYPE_DB},
        {"part.K3D", "part", ".K3D", FILETYPE_K3D},    {"clip.unknown", "clip", ".unknown", FILETYPE_NONE},
        {"plain", "plain", "", FILETYPE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char base[64], extension[64];
        EXPECT_EQ(Get_extension(c.name, base, extension), c.type);
        EXPECT_STREQ(base, c.base);
        EXPECT_STREQ(extension, c.extension);
        char* rebuilt = ReductFileName(c.name);
        EXPECT_STREQ(rebuilt, c.name) << "the name is rebuilt unchanged";
        Free(rebuilt);
    }
}

TEST_F(FileNames, EveryListedExtensionHasItsTypeWhateverItsCase) {
    struct Case {
        const char* extension;
        int32_t type;
    };
    // The leading dot is part of the extension, so "x" has no type while ".x" is 1. Case is
    // ignored, as the pairs .2D and .2d, .db and .DB, and .mv and .MV show. Unknown, empty and
    // null extensions all give 0.
    const Case cases[] = {{".x", 1},    {".xsh", 2},  {".2D", 3},   {".2d", 3},   {".dxf", 4},   {".f", 5},
                          {".tcl", 6},  {".list", 7}, {".db", 8},   {".DB", 8},   {".3dgf", 9},  {".pict", 10},
                          {".ai", 11},  {".eps", 12}, {".rd3", 13}, {".rib", 14}, {".fact", 15}, {".xtcl", 16},
                          {".igs", 17}, {".stl", 18}, {".xx", 20},  {".tds", 21}, {".hpl", 22},  {".k3d", 23},
                          {".b3d", 24}, {".dll", 25}, {".mov", 26}, {".mv", 27},  {".MV", 27},   {".jpg", 0},
                          {"x", 0},     {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(ioExtToFiletype(c.extension), c.type) << c.extension;
    EXPECT_EQ(ioExtToFiletype(nullptr), 0);
}

TEST_F(FileNames, PathPartsAreCutAtSeparators) {
    struct Case {
        const char* path;
        const char* file;
        // The length of the file part with its terminator: "c.x" gives 4 and the empty part of
        // "a/b/" gives 1. 0 means that no name was taken.
        int32_t fileResult;
        const char* directory;
        const char* previous;
        // Counted the same way, so "a/" gives 3 and "x/y/" gives 5; 0 means there is no directory
        // above.
        int32_t previousResult;
    };
    // A trailing separator makes the whole path the directory, so "a/b/" has the directory "a/b/"
    // and the previous one "a/". Without a separator, a name of 19 characters is accepted and one
    // of 20 is refused.
    const Case cases[] = {
        {"a/b/c.x", "c.x", 4, "a/b/", "a/", 3},
        {"a/b/", "", 1, "a/b/", "a/", 3},
        {"/top", "top", 4, "/", "", 0},
        {"short.x", "short.x", 8, "", "", 0},
        {"a-name-of-twenty-chs", "", 0, "", "", 0},  // 20 characters and no "/"
        {"a-name-of-19-chars.", "a-name-of-19-chars.", 20, "", "", 0},
        {"x/y/z/w", "w", 2, "x/y/z/", "x/y/", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // All three calls write here, so each text is checked before the next call replaces it.
        char out[64];
        EXPECT_EQ(ioGetFileFromPath(c.path, out), c.fileResult);
        EXPECT_STREQ(out, c.file);
        ioGetPathFromFile(c.path, out);
        EXPECT_STREQ(out, c.directory);
        EXPECT_EQ(ioGetPreviousDirectory(c.path, out), c.previousResult);
        EXPECT_STREQ(out, c.previous);
    }
}

TEST_F(FileNames, APathIsInADirectoryWhenNoFurtherSeparatorFollows) {
    struct Case {
        const char *path, *directory;
        bool inside;
    };
    // The directory is compared as a plain, case-sensitive prefix, and one separator after it is
    // skipped. What remains must hold no further separator, which rules out "models/sub/a.x". The
    // prefix need not end at a component, so "modelsa.x" counts as inside "models".
    for (const Case& c : {Case{"models/a.x", "models", true}, Case{"models/a.x", "models/", true},
                          Case{"models/sub/a.x", "models", false}, Case{"model/a.x", "models", false},
                          Case{"modelsa.x", "models", true}, Case{"Models/a.x", "models", false}}) {
        EXPECT_EQ(ioHasPath(c.path, c.directory), c.inside) << c.path << " in " << c.directory;
    }
}

TEST_F(FileNames, SeparatorConversionsShareOneBufferAndCutLongPaths) {
    EXPECT_STREQ(UnixPath2MsDOSPath("a/b/c"), "a\\b\\c");
    EXPECT_STREQ(MsDOSPath2UnixPath("a\\b/c"), "a/b/c");
    // Both functions return the same address, so a result is valid until the next conversion of
    // either kind; a caller that needs it longer must copy it.
    EXPECT_EQ(UnixPath2MsDOSPath("x"), MsDOSPath2UnixPath("y")) << "one shared buffer";
    EXPECT_EQ(UnixPath2MsDOSPath(nullptr), nullptr);
    EXPECT_EQ(MsDOSPath2UnixPath(nullptr), nullptr);
    // 304 characters in all, with the separator after the 300th.
    const std::string longPath = std::string(300, 'd') + "/end";
    const char* converted = UnixPath2MsDOSPath(longPath.c_str());
    EXPECT_EQ(std::strlen(converted), 255u);
    // The cut at 255 falls before the separator, so the result consists of d characters alone and
    // equals the start of the unconverted path.
    EXPECT_EQ(std::string(converted), longPath.substr(0, 255));
}

}  // namespace
