// Resources of type "QUEL" in module directories, line stepping, big-endian integers and byte order.
#include <gtest/gtest.h>

#include <cstring>

#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/resources.h"
#include "dalvex/system.h"
#include "host/host.h"
#include "scratch_directory.h"

namespace {

using ByteOrder = dvxtest::HostTest;
using ProcessStubs = dvxtest::HostTest;
using Resources = dvxtest::HostTest;

// Kept at namespace scope because findTool is installed as a plain function pointer and has no
// argument through which it could reach a test's local variables.
TOOLRECORD toolRecord;
// Stands in for the host's tool lookup and knows one tool, number 4; for other numbers the answer
// is null.
TOOLRECORD* findTool(int32_t toolId) {
    return toolId == 4 ? &toolRecord : nullptr;
}

TEST_F(Resources, AreFoundInTheHostModuleThenTheToolsWithoutRegardToCase) {
    ScratchDirectory files;
    const std::string host = files.makeDirectory("host");
    const std::string tool = files.makeDirectory("tool");
    files.write("host/QUEL/Shared.TXT", "from the host");
    // The directory and the file differ in case from those of the host module, so both modules
    // have to be searched without regard to case.
    files.write("tool/quel/shared.txt", "from the tool");
    // The length of 9 keeps the NUL in the middle and the four characters after it; without it the
    // file would hold just "tool".
    files.write("tool/quel/own.txt", std::string("tool\0only", 9));
    hInstZorvi = host.c_str();
    // The record points into the local string tool, so it is valid only during this test, and the
    // lookup is taken out again at the end.
    toolRecord = TOOLRECORD{"tool", nullptr, tool.c_str()};
    _DVEX_extFindToolById = findTool;
    TOOLCONTEXT context{};
    context.toolId = 4;

    struct Case {
        const char* name;
        bool served;
        int32_t size;
        const char* text;
    };
    // While the tool is served, shared.txt exists in both modules and the host's 13 bytes win.
    // own.txt lies only in the tool's module, so it is found in the second of its two rows and not
    // in the first.
    const Case cases[] = {
        {"shared.txt", false, 13, "from the host"},
        {"SHARED.txt", true, 13, "from the host"},
        {"own.txt", false, 0, nullptr},
        {"own.txt", true, 9, "tool"},
        {"absent", true, 0, nullptr},
        {"", true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.served ? " while the tool is served" : ""));
        gTargetContext = c.served ? &context : nullptr;
        EXPECT_EQ(rsrcGetResourceSize(c.name), c.size);
        char* text = rsrcGetResource(c.name);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            // The comparison stops at the first NUL. For own.txt it sees "tool" of the 9 bytes, so
            // the size check above and the check of text[9] below cover the rest.
            EXPECT_STREQ(text, c.text);
            EXPECT_EQ(text[c.size], '\0') << "a NUL follows the bytes";
            Free(text);
        }
    }
    // These globals point at locals of the test. With both cleared there is no module left to
    // search, and the lookup must return null rather than use an old path.
    hInstZorvi = nullptr;
    gTargetContext = nullptr;
    EXPECT_EQ(rsrcGetResource("shared.txt"), nullptr) << "no module";
    _DVEX_extFindToolById = nullptr;
}

TEST_F(Resources, NextLineSkipsOneLineEndAndOneMoreCharacterOfIt) {
    struct Case {
        const char* text;
        int offset;  // -1: NULL
    };
    // At most two line-end characters are skipped. In "one\n\n\ntwo" the result is offset 5, where
    // the third LF still stands. A line end with nothing after it gives null, just as a text
    // without one does.
    const Case cases[] = {
        {"one\r\ntwo", 5},   {"one\ntwo", 4}, {"one\rtwo", 4}, {"one\n\ntwo", 5},  // LF LF counts as one end
        {"one\n\n\ntwo", 5}, {"one", -1},     {"one\n", -1},   {"one\r\n", -1},   {"", -1},
    };
    for (const Case& c : cases) {
        // PrintToString shows CR and LF as escapes, so a failing case can be told apart in the
        // output.
        SCOPED_TRACE(testing::PrintToString(c.text));
        const char* next = rsrcGotoNextLine(c.text);
        if (c.offset < 0) {
            EXPECT_EQ(next, nullptr);
        } else {
            // Pointers are compared, not texts: the result must point into the given text and not
            // at a copy.
            EXPECT_EQ(next, c.text + c.offset);
        }
    }
    EXPECT_EQ(rsrcGotoNextLine(nullptr), nullptr);
}

TEST_F(Resources, BigEndianIntegersAreRead) {
    const unsigned char bytes[] = {0x00, 0x00, 0x01, 0x02, 0xff, 0xff, 0xff, 0xfe};
    int32_t value = 0;
    // The first four bytes give 1 x 256 + 2 = 258. The returned pointer stands just after them, so
    // calls can be chained; the next four, 0xfffffffe, read as the signed value -2.
    const uint8_t* next = rsrcGetInt(bytes, &value);
    EXPECT_EQ(value, 258);
    EXPECT_EQ(next, bytes + 4);
    rsrcGetInt(next, &value);
    EXPECT_EQ(value, -2);
}

TEST_F(ByteOrder, EachElementIsReversedOnItsOwn) {
    uint8_t words[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The arguments are the element count and then the element size: two elements of four bytes,
    // each turned round in place without mixing with its neighbour.
    EXPECT_EQ(Reverse_byte_order(words, 2, 4), 0);
    EXPECT_EQ(std::memcmp(words, "\x04\x03\x02\x01\x08\x07\x06\x05", 8), 0);
    uint8_t shorts[] = {1, 2, 3, 4, 5, 6};
    Reverse_read(shorts, 3, 2);
    EXPECT_EQ(std::memcmp(shorts, "\x02\x01\x04\x03\x06\x05", 6), 0);
    Reverse_read(shorts, 3, 1);
    EXPECT_EQ(std::memcmp(shorts, "\x02\x01\x04\x03\x06\x05", 6), 0) << "single bytes stay";
}

TEST_F(ByteOrder, WritingReversesIntoTheSharedBufferAndSurvivesTheCleanUp) {
    const uint32_t values[] = {0x01020304u, 0xa0b0c0d0u};
    // The second round starts after the clean-up has freed the buffer and proves that the next
    // write makes a new one instead of using the old address.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Reverse_write(values, 2, 4), 0);
        ASSERT_NE(__dosBuf, nullptr);
        uint32_t first, second;
        // The values are copied out byte by byte, so nothing is assumed about the alignment of the
        // shared buffer.
        std::memcpy(&first, __dosBuf, 4);
        std::memcpy(&second, __dosBuf + 4, 4);
        EXPECT_EQ(first, __builtin_bswap32(values[0]));
        EXPECT_EQ(second, __builtin_bswap32(values[1]));
        EXPECT_EQ(values[0], 0x01020304u) << "the source is left alone";
        TrashRegister(nullptr, nullptr);
        EXPECT_EQ(__dosBuf, nullptr) << "the clean-up frees the buffer";
    }
    // 1024 elements of 4 bytes need 4096 bytes, far more than the 8 used before. The first element
    // is 1, 0, 0, 0 and comes out as 0, 0, 0, 1, hence the 1 at index 3.
    const uint8_t big[4096] = {1};
    Reverse_write(big, 1024, 4);
    EXPECT_EQ(__dosBuf[3], 1) << "the buffer grows";
    TrashRegister(nullptr, nullptr);
}

TEST_F(ProcessStubs, AnswerMinusOne) {
    int32_t status = 0, descriptors[2] = {0, 0};
    EXPECT_EQ(dvx_fork(), -1);
    EXPECT_EQ(dvx_waitpid(1, &status, 0), -1);
    EXPECT_EQ(dvx_pipe(descriptors), -1);
    EXPECT_EQ(dvx_getpid(), -1);
    EXPECT_EQ(dvx_geteuid(), -1);
    char* arguments[] = {nullptr};
    // There is no result to check: a real exec replaces the process on success, so what matters is
    // that control comes back here.
    dvx_execvp("ls", arguments);
}

}  // namespace
