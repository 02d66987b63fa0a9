// String helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dalvex/memory.h"
#include "dalvex/strings.h"
#include "host/host.h"

namespace {

using Strings = dvxtest::HostTest;

// The limit counts characters without the NUL, so up to max + 1 bytes are written: "abcdef" with 3
// takes four bytes, and a limit of 0 still writes the NUL.
TEST_F(Strings, BoundedCopyWritesAtMostMaxCharactersAndANul) {
    struct Case {
        const char* source;
        int32_t max;
        const char* copied;
    };
    for (const Case& c :
         {Case{"abcdef", 3, "abc"}, Case{"ab", 3, "ab"}, Case{"abc", 3, "abc"}, Case{"abc", 0, ""}, Case{"", 5, ""}}) {
        char buffer[16];
        // The fill shows how far the copy wrote. With "" and 5, byte 1 must still be '#', so the
        // rest is not padded with zeros as strncpy would do.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(strcpymax(buffer, c.source, c.max), buffer);
        EXPECT_STREQ(buffer, c.copied);
        const size_t written = std::strlen(c.copied) + 1;
        EXPECT_EQ(buffer[written], '#') << "nothing written past the NUL";
    }
}

TEST_F(Strings, TrackedCopiesAndConcatenation) {
    // A null source still gives an allocated empty text, which has to be freed like any other.
    char* empty = dumpstr(nullptr);
    EXPECT_STREQ(empty, "");
    // A null first argument starts a new text. The list ends at the null pointer, not at an empty
    // part, so " two" after "" is still added.
    char* text = strcatvar(nullptr, "one", "", " two", static_cast<const char*>(nullptr));
    EXPECT_STREQ(text, "one two");
    // The old text is handed over and may move, so only the returned pointer may be used from here
    // on.
    text = strcatvar(text, " three", static_cast<const char*>(nullptr));
    EXPECT_STREQ(text, "one two three");
    // Appending a text to itself: its part must be read before the text moves.
    text = strcatvar(text, text, static_cast<const char*>(nullptr));
    EXPECT_STREQ(text, "one two threeone two three");
    Free(text);
    Free(empty);
}

TEST_F(Strings, FourCharacterCodesBecomeText) {
    struct Case {
        int32_t code;
        const char* text;
    };
    // Zero bytes are left out wherever they stand and do not end the text: 'a', 0, 'b', 'c' gives
    // "abc".
    for (const Case& c : {Case{DALVEX_FOURCC('f', 'o', 'v', ' '), "fov "}, Case{DALVEX_FOURCC(0, 'A', 'B', 'C'), "ABC"},
                          Case{DALVEX_FOURCC(0, 0, 0, 'Z'), "Z"}, Case{DALVEX_FOURCC('a', 0, 'b', 'c'), "abc"},
                          Case{DALVEX_FOURCC('a', 'b', 'c', 0), "abc"}}) {
        EXPECT_STREQ(FDCTypeToString(c.code), c.text);
    }
    // Results rotate through four buffers, so this holds from whichever one comes next. Calls a to
    // d fill all four; e then overwrites a's buffer, while b's text is still intact.
    const char* first = FDCTypeToString(DALVEX_FOURCC('a', 'a', 'a', 'a'));
    const char* second = FDCTypeToString(DALVEX_FOURCC('b', 'b', 'b', 'b'));
    FDCTypeToString(DALVEX_FOURCC('c', 'c', 'c', 'c'));
    FDCTypeToString(DALVEX_FOURCC('d', 'd', 'd', 'd'));
    EXPECT_STREQ(first, "aaaa") << "valid during the next three calls";
    EXPECT_EQ(FDCTypeToString(DALVEX_FOURCC('e', 'e', 'e', 'e')), first) << "the fifth call reuses the first buffer";
    EXPECT_STREQ(second, "bbbb");
}

TEST_F(Strings, MenuAcceleratorsAreStripped) {
    EXPECT_STREQ(StripMenuAccelerator("&Open"), "Open");
    // Both characters of "&&" are dropped, not turned into one '&', which leaves the two spaces
    // around them side by side.
    EXPECT_STREQ(StripMenuAccelerator("Save &As && more"), "Save As  more");
    EXPECT_STREQ(StripMenuAccelerator(nullptr), "");
    const std::string longer(300, 'x');
    EXPECT_EQ(StripMenuAccelerator(("&" + longer).c_str()), longer) << "the buffer grows";
    // The inner result lies in the function's own buffer, so the outer call reads and writes the
    // same memory and must not destroy its input first.
    EXPECT_STREQ(StripMenuAccelerator(StripMenuAccelerator("a&b")), "ab") << "its own result as input";
    // The clean-up releases that buffer; the next call has to notice this and allocate again.
    TrashRegister(nullptr, nullptr);
    EXPECT_STREQ(StripMenuAccelerator("&again"), "again") << "after the clean-up";
}

TEST_F(Strings, MacintoshTextBecomesPlain) {
    // An array and not a pointer to a literal, because the text is changed in place. One byte
    // replaces one byte, so the length stays at the 11 that the call returns.
    char text[] = "a|b\x88\x8e\x8f\x90\x94\x99\x9d\x9e";
    EXPECT_EQ(TranslateMacHyph(text), 11);
    EXPECT_STREQ(text, "a\nbaeeeiouu");
    EXPECT_EQ(TranslateMacHyph(nullptr), 0);
}

// Reads an int at the start of the element, which works for Pair only as long as value is its
// first member.
bool sameInt(const void* key, const void* element) {
    return *static_cast<const int*>(key) == *static_cast<const int*>(element);
}

TEST_F(Strings, ExistFindsTheFirstMatchingElement) {
    struct Pair {
        int value;
        double padding;
    };
    // The value 7 stands at index 1 and again at index 2; the search must report 1. A key that is
    // not there gives -1.
    const Pair pairs[] = {{4, 0}, {7, 0}, {7, 0}, {9, 0}};
    for (const auto& [key, index] : {std::pair{7, 1}, std::pair{4, 0}, std::pair{9, 3}, std::pair{5, -1}}) {
        EXPECT_EQ(Exist(&key, pairs, 4, sizeof(Pair), sameInt), index) << key;
    }
    const int key = 9;
    // The 9 stands at index 3, just outside a count of 3, so finding it would mean reading past
    // the given elements.
    EXPECT_EQ(Exist(&key, pairs, 3, sizeof(Pair), sameInt), -1) << "only count elements";
}

}  // namespace
