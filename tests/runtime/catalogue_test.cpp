// Catalogue lists in both layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dalvex/files.h"
#include "dalvex/memory.h"
#include "host/host.h"
#include "scratch_directory.h"

namespace {

using Catalogue = dvxtest::HostTest;

// A copy of one parsed entry that stays valid after the entries are freed. The defaulted
// comparison lets whole vectors be compared, and the stream operator below makes a mismatch
// readable.
struct Line {
    int32_t kind;
    std::string name;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << line.kind << ":" << line.name;
}

// The parsed lines, or nothing at all (and count 0) for NULL.
std::vector<Line> parse(const std::string& text) {
    // Starts at -1 so that a parser which never sets the count is noticed: the loop then runs zero
    // times and the check for 0 fails.
    int32_t count = -1;
    CatListEntry* entries = memGetCatListContent(text.data(), static_cast<int32_t>(text.size()), &count);
    std::vector<Line> lines;
    // The names are copied into strings here, before Free releases the entries.
    for (int32_t i = 0; i < count; ++i) lines.push_back(Line{entries[i].kind, entries[i].name});
    if (entries == nullptr) {
        EXPECT_EQ(count, 0);
    }
    Free(entries);
    return lines;
}

TEST_F(Catalogue, BothLayoutsGiveTheirKindsOfLine) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"legacy", ";catalogue\nchair\ntable\n", {{1, "chair.x"}, {1, "table.x"}}},
        {"legacy with an empty line", ";c\r\nchair\r\n\r\ntable", {{1, "chair.x"}, {0, ""}, {1, "table.x"}}},
        {"versioned",
         "#CATLIS\n#VERS 1\nchair\n@lamp.x\n@http://host/door.x\r\n\r\nlast",
         {{1, "chair"}, {2, "lamp.x"}, {3, "http://host/door.x"}, {0, ""}, {1, "last"}}},
        {"version 0", "#CATLIS\r\n#VERS 0\r\nchair\r\n", {{1, "chair"}}},
        {"version 2", "#CATLIS\n#VERS 2\nchair\n", {}},
        {"version missing", "#CATLIS\n#VERS x\nchair\n", {}},
        {"no version line", "#CATLIS\nchair\n", {}},
        {"neither layout", "chair\ntable\n", {}},
        {"header only", ";catalogue\n", {}},
        {"length cuts the text", std::string(";c\nchair\ntable", 9), {{1, "chair.x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text), c.lines);
    }
    // A stale value, so the 0 expected below must have been written by the call.
    int32_t count = 7;
    EXPECT_EQ(memGetCatListContent(nullptr, 4, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(Catalogue, LongLinesAreCutToFitTheName) {
    const std::string legal(255, 'n');
    const std::string tooLong(400, 'm');
    const std::vector<Line> legacy = parse(";c\n" + legal + "\n" + tooLong + "\n");
    ASSERT_EQ(legacy.size(), 2u);
    // A name holds 255 characters. Two go to ".x", so even a 255-character line loses its last
    // two.
    EXPECT_EQ(legacy[0].name, std::string(253, 'n') + ".x") << "the extension is kept";
    EXPECT_EQ(legacy[1].name, std::string(253, 'm') + ".x");
    const std::vector<Line> versioned = parse("#CATLIS\n#VERS 1\n" + tooLong + "\n@" + tooLong + "\n");
    ASSERT_EQ(versioned.size(), 2u);
    EXPECT_EQ(versioned[0].name, std::string(255, 'm'));
    // The "@" becomes the kind and takes no room in the name, so all 255 characters are still
    // available.
    EXPECT_EQ(versioned[1], (Line{2, std::string(255, 'm')}));
}

TEST_F(Catalogue, TheListFileIsReadFromTheCurrentDirectory) {
    ScratchDirectory files;
    std::filesystem::current_path(files.root());
    int32_t count = -1;
    EXPECT_EQ(ioGetCatListContent(&count), nullptr) << "no file";
    EXPECT_EQ(count, 0);
    files.write("CAT.LIS", "");
    // An empty file gives the same result as a missing one, not a list with zero entries.
    EXPECT_EQ(ioGetCatListContent(&count), nullptr) << "an empty file";
    files.write("CAT.LIS", ";x\nvase\n");
    CatListEntry* entries = ioGetCatListContent(&count);
    // Asserted before entries[0] is read, since a failed read would have returned null.
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(entries[0].name, "vase.x");
    Free(entries);
}

}  // namespace
