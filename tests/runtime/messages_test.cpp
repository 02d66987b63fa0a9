// Numbered messages: message files as resources of a module directory, languages, escapes, the cache and its
// eviction, in-memory texts, tool message files and message reference files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/messages.h"
#include "host/host.h"
#include "scratch_directory.h"

namespace {

// Builds texts that carry their own number, so a lookup that returns the wrong entry is seen at
// once.
std::string numbered(const char* prefix, int value) {
    std::string text(prefix);
    text += std::to_string(value);
    return text;
}

// Writes one entry in the message file format: entry(8, "US", "Out of memory") gives @@%8@@US@@Out
// of memory@@ and a line feed, which lies outside the entry.
std::string entry(int number, const std::string& code, const std::string& text) {
    std::string out("@@%");
    out.append(std::to_string(number)).append("@@").append(code).append("@@").append(text).append("@@\n");
    return out;
}

// The number sits above the low byte, which holds the kind: number 8 of kind 3 is 8 * 256 + 3 =
// 2051, the id that later tests write out directly.
MessageId id(int number, int kind) {
    return (number << 8) | kind;
}

// The five files the messages start from; newmsg.dv holds the out-of-memory text.
class Messages : public dvxtest::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        msgFreeMessages();  // the host's own files are no part of these tests
        module_ = files_.makeDirectory("module");
        // The global keeps a pointer into module_. The string is a member and is not changed after
        // this, so the pointer stays valid for the whole test.
        hInstZorvi = module_.c_str();
        writeResource("newmsg.dv", entry(8, "US", "Out of memory") + entry(8, "FR", "Plus de memoire"));
        // Entry 1 of each file is the file's own name, so the text of a lookup tells which file
        // its kind is read from.
        for (const char* name : {"help.dv", "intermsg.dv", "zrvmenus.dv", "local.dv"}) {
            writeResource(name, entry(1, "US", name));
        }
    }
    // The messages are freed while the host is still set up, in the reverse order of SetUp.
    void TearDown() override {
        msgFreeMessages();
        HostTest::TearDown();
    }
    void writeResource(const std::string& name, const std::string& text) { files_.write("module/QUEL/" + name, text); }
    // The language must be in the preferences before msgMgr_Init, which picks the texts by it. A
    // failing assertion here leaves only this helper; the test that called it runs on.
    void start(int32_t language = 0) {
        host().prefs.language = language;
        ASSERT_EQ(msgMgr_Init(), 0);
    }
    // The text an allocation raises with when the system refuses memory.
    std::string outOfMemoryText() {
        // Arms the failure for the next allocation, which is the Alloc inside run; run catches
        // what is raised and keeps its text.
        failAllocation(1);
        const dvxtest::Outcome outcome = run([] { Alloc(1, 16); });
        EXPECT_TRUE(outcome.raised);
        return outcome.text;
    }

    ScratchDirectory files_;
    std::string module_;
};

TEST_F(Messages, TheCurrentLanguageWinsAndAmericanFillsTheGaps) {
    // Number 20 has its American text first and number 24 its French one, so the choice can't
    // depend on the order in the file. Number 22 exists only in Spanish and stays empty for the
    // other languages, as only American stands in for a missing text.
    writeResource("newmsg.dv", entry(8, "US", "oom") + entry(20, "US", "Open") + entry(20, "FR", "Ouvrir") +
                                   entry(21, "FR", "Seulement") + entry(22, "SP", "Abrir") + entry(23, "US", "Only") +
                                   entry(24, "FR", "Premier") + entry(24, "US", "First"));
    struct Case {
        int32_t language;
        const char *open, *frenchOnly, *spanishOnly, *americanOnly, *frenchFirst;
    };
    const Case cases[] = {
        {0, "Open", "", "", "Only", "First"},      {1, "Ouvrir", "Seulement", "", "Only", "Premier"},
        {2, "Open", "", "Abrir", "Only", "First"}, {9, "Open", "", "", "Only", "First"},  // outside 0-3: American
        {-4, "Open", "", "", "Only", "First"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        start(c.language);
        EXPECT_STREQ(msgGetMessage(id(20, 3)), c.open);
        EXPECT_STREQ(msgGetMessage(id(21, 3)), c.frenchOnly);
        EXPECT_STREQ(msgGetMessage(id(22, 3)), c.spanishOnly);
        EXPECT_STREQ(msgGetMessage(id(23, 3)), c.americanOnly);
        EXPECT_STREQ(msgGetMessage(id(24, 3)), c.frenchFirst);
        msgFreeMessages();
    }
    start(0);
    EXPECT_STREQ(msgGetMessage(id(20, 3)), "Open");
    // There is no msgFreeMessages between the two starts, so the second one must itself drop the
    // American text that the lookup before has cached.
    start(1);
    EXPECT_STREQ(msgGetMessage(id(20, 3)), "Ouvrir") << "starting again in another language reads the files again";
}

TEST_F(Messages, EscapesDecodeToLatin1) {
    struct Case {
        const char *raw, *decoded;
    };
    // The fourth case runs four accents together: circumflex and o give 0xF4, grave and a 0xE0,
    // tilde and n 0xF1, and the byte 0xA8 before y gives 0xFF.
    const Case cases[] = {
        {"caf\\'e", "caf\xe9"},
        {"\\&Fichier", "&Fichier"},
        {"\\'x", "x"},  // a letter outside the accent's row stays
        {"\\^o\\`a\\~n\\\xa8y", "\xf4\xe0\xf1\xff"},
        {"\\'\\&", "&"},     // after a dropped accent the next character is read as usual
        {"a\\nb", "a\\nb"},  // any other backslash stays
        {"end\\", "end\\"},  // a backslash at the very end
        {"end\\'", "end"},   // an accent with no letter after it
        {"single @ sign", "single @ sign"},
    };
    // Writing newmsg.dv replaces the one from SetUp, so its number 8 has to be put in again.
    std::string file = entry(8, "US", "oom");
    for (size_t i = 0; i < std::size(cases); ++i) file += entry(100 + static_cast<int>(i), "US", cases[i].raw);
    writeResource("newmsg.dv", file);
    start();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_STREQ(msgGetMessage(id(100 + static_cast<int>(i), 3)), cases[i].decoded);
        // The same raw text is also added from memory, since both routes must decode alike.
        const MessageId added = msgAddTempMessage(cases[i].raw);
        EXPECT_STREQ(msgGetMessage(added), cases[i].decoded);
    }
}

TEST_F(Messages, MalformedEntriesAreSkippedAndTheRestIsRead) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int, const char*>> expected;  // number and text; "" for absent
    };
    // Most cases put a good entry behind the broken one to show that reading picks up again. The
    // largest number follows from the id: 8388607 * 256 is 2147483392 and still fits a signed
    // 32-bit value, while 8388608 * 256 is 2147483648 and does not.
    const Case cases[] = {
        {"at the start of the file", "@@%5@@US@@five@@", {{5, "five"}}},
        {"right after another entry", "@@%5@@US@@five@@@@%6@@US@@six@@", {{5, "five"}, {6, "six"}}},
        {"three @ do not open", "x@@@%5@@US@@five@@", {{5, ""}}},
        {"nine digits", "x@@%123456789@@US@@long@@ y@@%7@@US@@seven@@", {{7, "seven"}}},
        {"a number too large for an id", "x@@%8388608@@US@@big@@ y@@%8388607@@US@@top@@", {{8388607, "top"}}},
        {"a letter in the number", "x@@%1a@@US@@bad@@ y@@%7@@US@@seven@@", {{7, "seven"}}},
        {"no digit", "x@@%@@US@@none@@ y@@%7@@US@@seven@@", {{7, "seven"}}},
        {"three-letter code", "x@@%4@@USA@@bad@@ y@@%7@@US@@seven@@", {{4, ""}, {7, "seven"}}},
        {"one-letter code", "x@@%4@@U@@bad@@ y@@%7@@US@@seven@@", {{4, ""}, {7, "seven"}}},
        {"skipped percent signs", "x@@%%1%2@@US@@twelve@@", {{12, "twelve"}}},
        {"empty text", "x@@%3@@US@@@@ y@@%7@@US@@seven@@", {{3, ""}, {7, "seven"}}},
        {"unclosed at the end", "x@@%7@@US@@seven@@ y@@%9@@US@@open", {{7, "seven"}, {9, ""}}},
        {"cut in the code", "x@@%7@@US@@seven@@ y@@%9@@U", {{7, "seven"}, {9, ""}}},
        {"cut after the number", "x@@%7@@US@@seven@@ y@@%9@", {{7, "seven"}, {9, ""}}},
        {"last of equal numbers", "x@@%7@@US@@first@@ y@@%7@@US@@second@@", {{7, "second"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeResource("newmsg.dv", entry(8, "US", "oom") + c.text);
        start();
        // An absent entry and one with an empty text can't be told apart here, as both give "".
        for (const auto& [number, text] : c.expected) EXPECT_STREQ(msgGetMessage(id(number, 3)), text) << number;
        msgFreeMessages();
    }
}

TEST_F(Messages, ManyEntriesInAnyOrderAreAllFound) {
    std::string file = entry(8, "US", "oom");
    for (int i = 0; i < 3000; ++i) {
        // 7919 shares no factor with 3000, so the products modulo 3000 take each value from 0 to
        // 2999 exactly once, in scattered order. The largest product, 2999 * 7919, is about 23.7
        // million and fits an int.
        const int number = (i * 7919) % 3000 + 10;  // a permutation of 10 .. 3009
        file += "junk between entries " + entry(number, "US", numbered("text ", number));
    }
    writeResource("newmsg.dv", file);
    start();
    for (int number = 10; number < 3010; number += 37) {
        EXPECT_EQ(msgGetMessage(id(number, 3)), numbered("text ", number));
    }
    // 3010 and 9 lie directly outside the numbers written, where a search that is off by one would
    // return a neighbour's text.
    EXPECT_STREQ(msgGetMessage(id(3010, 3)), "");
    EXPECT_STREQ(msgGetMessage(id(9, 3)), "");
}

TEST_F(Messages, EveryKindOutsideTheFilesGivesTheEmptyText) {
    TrashRegister(nullptr, nullptr);  // the cache's clean-up: as before the messages start
    EXPECT_STREQ(msgGetMessage(id(8, 3)), "");
    // With the messages not started there is nowhere to keep a text, and the adder answers 0, an
    // id whose lookup gives the empty text.
    EXPECT_EQ(msgAddTempMessage("nowhere to go"), 0);
    start();
    EXPECT_STREQ(msgGetMessage(id(8, 3)), "Out of memory");
    EXPECT_STREQ(msgGetMessage(0), "");
    // Kind 6 belongs to texts added from memory and kind 7 to tools. Neither has a text number 1
    // here, as nothing was added and no tool is served.
    for (int kind : {0, 6, 7, 8, 9, 12, 15}) {
        SCOPED_TRACE(kind);
        EXPECT_STREQ(msgGetMessage(id(1, kind)), "");
        EXPECT_NE(msgGetMessage(id(1, kind)), nullptr);
    }
    for (int kind : {-1, 0, 6, 8, 9, 15, 16, 1000}) EXPECT_FALSE(msgScanMessageFile(kind)) << kind;
    EXPECT_TRUE(msgScanMessageFile(1));
    EXPECT_STREQ(msgGetMessage(id(1, 1)), "help.dv");
    EXPECT_STREQ(msgGetMessage(id(1, 4)), "zrvmenus.dv");
}

TEST_F(Messages, AMissingFileStopsTheStartAndKeepsTheFilesBefore) {
    struct Case {
        int32_t language;
        const char* error;
    };
    // The start reads help.dv before this file and zrvmenus.dv after it, which is why kind 1 still
    // answers below and kind 4 does not.
    std::filesystem::remove(files_.path("module/QUEL/intermsg.dv"));
    for (const Case& c : {Case{0, "Cannot open message file"}, Case{1, "Impossible d'ouvrir le fichier de messages"},
                          Case{7, "Cannot open message file"}}) {
        SCOPED_TRACE(c.language);
        host().prefs.language = c.language;
        // Cleared in each round, so that the error of the round before can't satisfy the
        // comparison.
        eventerror[0] = '\0';
        EXPECT_EQ(msgMgr_Init(), MSG_INIT_NO_FILE);
        EXPECT_STREQ(eventerror, c.error);
        EXPECT_STREQ(msgGetMessage(id(1, 1)), "help.dv") << "indexed before the missing file";
        EXPECT_STREQ(msgGetMessage(id(1, 4)), "") << "after the missing file";
        msgFreeMessages();
    }
    writeResource("intermsg.dv", "no entry here");
    EXPECT_EQ(msgMgr_Init(), MSG_INIT_NO_FILE) << "a file without entries counts as missing";
    hInstZorvi = nullptr;
    EXPECT_EQ(msgMgr_Init(), MSG_INIT_NO_FILE);
}

// The text for a refused allocation has to be at hand without reading a file or allocating. Once
// the messages are freed the allocation still raises, only with an empty text.
TEST_F(Messages, TheOutOfMemoryTextIsPinnedAndRaisedWithoutFiles) {
    start(1);
    EXPECT_EQ(outOfMemoryText(), "Plus de memoire");
    msgFreeMessages();
    EXPECT_EQ(outOfMemoryText(), "");
    EXPECT_STREQ(msgGetMessage(2051), "") << "no index after the messages are freed";
    start(0);
    EXPECT_EQ(outOfMemoryText(), "Out of memory");
    // 2051 takes one slot for good: 199 other texts fill the cache, and every later one evicts an older one.
    std::vector<MessageId> added;
    // 400 additions run through the 199 free slots twice over, so 2051 would be long gone if it
    // were evicted like the others.
    for (int i = 0; i < 400; ++i) added.push_back(msgAddTempMessage((numbered("t", i)).c_str()));
    EXPECT_STREQ(msgGetMessage(2051), "Out of memory");
}

TEST_F(Messages, ALookupNeedsNoTrackedMemoryEvenWhenNoneIsLeft) {
    writeResource("newmsg.dv", entry(8, "US", "oom") + entry(30, "US", "thirty"));
    start();
    const int32_t before = allocationCount();
    std::string text;
    // Number 30 has not been looked up yet, so this is a cache miss with the next tracked
    // allocation set to fail.
    failAllocation(1);
    EXPECT_FALSE(run([&] { text = msgGetMessage(id(30, 3)); }).raised);
    // The lookup is expected not to use up the armed failure, so it must be disarmed before
    // anything else allocates.
    stopFailing();
    EXPECT_EQ(text, "thirty");
    EXPECT_EQ(allocationCount(), before) << "a miss reads its text without the allocator";
}

TEST_F(Messages, InMemoryIdsCountUpAcrossBothAdders) {
    start();
    EXPECT_EQ(msgAddTempMessage(nullptr), 0);
    const MessageId first = msgAddTempMessage("one");
    const MessageId second = msgAddTempMessage("two");
    const MessageId pinned = msgAddExtMessage("three");
    EXPECT_EQ(first & 0xff, 6);
    EXPECT_EQ(second, first + 256);
    // Both adders draw on one counter. If the first id is n * 256 + 6, the second is (n + 1) * 256
    // + 6 and the pinned one (n + 2) * 256 + 6 + 16, where 16 is the pin mark.
    EXPECT_EQ(pinned, first + 512 + 16);
    EXPECT_STREQ(msgGetMessage(first), "one");
    EXPECT_STREQ(msgGetMessage(second), "two");
    EXPECT_STREQ(msgGetMessage(pinned), "three");
    EXPECT_STREQ(msgGetMessage(pinned & ~MSG_PINNED), "three") << "the pin mark is ignored in lookups";
    msgFreeMessages();
    EXPECT_STREQ(msgGetMessage(first), "one") << "in-memory texts outlive msgFreeMessages";
}

TEST_F(Messages, TheTextLoadedLongestAgoIsEvictedFirstAndPinnedTextsLast) {
    start();
    const MessageId pinned = msgAddExtMessage("pinned");
    // 2051 and the pinned text hold two slots; 198 more fill the cache.
    std::vector<MessageId> texts;
    for (int i = 0; i < 198; ++i) texts.push_back(msgAddTempMessage((numbered("t", i)).c_str()));
    // Reading all 198 back shows that they fit beside the two pinned texts, so the cache is
    // exactly full and nothing has been evicted yet.
    for (int i = 0; i < 198; ++i) ASSERT_EQ(msgGetMessage(texts[i]), numbered("t", i));
    msgGetMessage(texts[0]);  // a hit does not make a text younger
    const MessageId extra = msgAddTempMessage("extra");
    EXPECT_STREQ(msgGetMessage(texts[0]), "") << "the oldest unpinned text goes first";
    EXPECT_STREQ(msgGetMessage(texts[1]), "t1");
    EXPECT_STREQ(msgGetMessage(extra), "extra");
    // 300 additions exceed the whole cache of 200 slots, so every unpinned text from before is
    // pushed out, "extra" included.
    for (int i = 0; i < 300; ++i) msgAddTempMessage("churn");
    EXPECT_STREQ(msgGetMessage(pinned), "pinned");
    EXPECT_STREQ(msgGetMessage(2051), "Out of memory");
    EXPECT_STREQ(msgGetMessage(extra), "");
}

TEST_F(Messages, AddingTheTextOfTheSlotAboutToBeEvictedCopiesItFirst) {
    start();
    std::vector<MessageId> texts;
    for (int i = 0; i < 199; ++i) texts.push_back(msgAddTempMessage((numbered("text number ", i)).c_str()));
    // The cache is full and texts[0] is the oldest: adding its own text evicts the slot the text lies in.
    const MessageId copy = msgAddTempMessage(msgGetMessage(texts[0]));
    EXPECT_STREQ(msgGetMessage(copy), "text number 0");
    EXPECT_STREQ(msgGetMessage(texts[0]), "");
    // The first copy took the slot of texts[0], which makes texts[1] the oldest. The pinned adder
    // therefore meets the same overlap of source and slot.
    const MessageId pinnedCopy = msgAddExtMessage(msgGetMessage(texts[1]));
    EXPECT_STREQ(msgGetMessage(pinnedCopy), "text number 1");
}

// 300 texts go through 199 free slots in the same order twice. After the first round only 111 to
// 309 are cached, and each miss of the second evicts a text shortly before its turn, so every read
// goes back to the file.
TEST_F(Messages, FileTextsAreReloadedAfterEviction) {
    std::string file = entry(8, "US", "oom");
    for (int i = 10; i < 310; ++i) file += entry(i, "US", numbered("m", i));
    writeResource("newmsg.dv", file);
    start();
    for (int round = 0; round < 2; ++round) {
        for (int i = 10; i < 310; ++i) ASSERT_EQ(msgGetMessage(id(i, 3)), numbered("m", i));
    }
    // The copy belongs to the caller, who releases it with Free; it does not depend on the cache
    // slot.
    char* copy = msgGetCopyMessage(id(42, 3));
    EXPECT_STREQ(copy, "m42");
    Free(copy);
}

struct ToolTable {
    TOOLRECORD records[2];
};
// Global because the lookup hook is a plain function that gets only the tool's id and has no way
// to carry a pointer to test data.
ToolTable tools;
// Ids start at 1, so tool 1 is records[0]. Any id other than 1 and 2 gives null, which stands for
// a tool the host does not know.
TOOLRECORD* findTool(int32_t toolId) {
    return toolId == 1 || toolId == 2 ? &tools.records[toolId - 1] : nullptr;
}

TEST_F(Messages, ToolTextsComeFromTheCurrentToolsOwnFile) {
    start();
    const std::string firstModule = files_.makeDirectory("tools/first");
    const std::string secondModule = files_.makeDirectory("tools/second");
    files_.write("tools/first/QUEL/Extruder.DV", entry(5, "US", "extrude") + entry(6, "US", "first only"));
    files_.write("tools/second/QUEL/bender.dv", entry(5, "US", "bend"));
    // The second field names a directory that the test never creates; the texts are found in QUEL
    // below the directory given by the third field.
    tools.records[0] = TOOLRECORD{"Extruder", "/opt/host/PLUGINS/extruder.so", firstModule.c_str()};
    tools.records[1] = TOOLRECORD{"Bender", "bender.dll", secondModule.c_str()};
    _DVEX_extFindToolById = findTool;
    EXPECT_STREQ(msgGetMessage(id(5, 7)), "") << "no tool is served";
    TOOLCONTEXT context{};
    gTargetContext = &context;
    context.toolId = 1;
    EXPECT_STREQ(msgGetMessage(id(5, 7)), "extrude");
    EXPECT_STREQ(msgGetMessage(id(6, 7)), "first only");
    // Only the context changes while the message id stays the same, so a cache that compared ids
    // alone would still answer "extrude".
    context.toolId = 2;
    EXPECT_STREQ(msgGetMessage(id(5, 7)), "bend") << "each tool has its own cached text";
    // Number 6 exists for the first tool only, and its cached text must not be served to the
    // second.
    EXPECT_STREQ(msgGetMessage(id(6, 7)), "");
    context.toolId = 1;
    EXPECT_STREQ(msgGetMessage(id(5, 7)), "extrude");
    context.toolId = 3;
    EXPECT_STREQ(msgGetMessage(id(5, 7)), "") << "the host knows no such tool";
    EXPECT_FALSE(msgScanMessageFile(7));
}

TEST_F(Messages, TheServedToolsTextsAreEvictedAfterEveryOtherUnpinnedText) {
    start();
    const std::string module = files_.makeDirectory("tools/first");
    const std::string file = files_.write("tools/first/QUEL/extruder.dv", entry(5, "US", "extrude"));
    tools.records[0] = TOOLRECORD{"Extruder", "extruder.so", module.c_str()};
    _DVEX_extFindToolById = findTool;
    TOOLCONTEXT context{};
    context.toolId = 1;
    gTargetContext = &context;
    ASSERT_STREQ(msgGetMessage(id(5, 7)), "extrude");
    std::filesystem::remove(file);  // from now on only the cache holds the tool's text
    std::vector<MessageId> texts;
    // 2051, the tool's text and 199 fillers make 201 texts for 200 slots, so exactly one eviction
    // happens, at the last filler. By age the tool's text would be the one to go.
    for (int i = 0; i < 199; ++i) texts.push_back(msgAddTempMessage("filler"));
    EXPECT_STREQ(msgGetMessage(id(5, 7)), "extrude") << "older, but the served tool's";
    EXPECT_STREQ(msgGetMessage(texts[0]), "") << "the oldest other text went instead";
    gTargetContext = nullptr;
    msgAddTempMessage("one more");
    // The lookup of kind 7 needs the context back. With the file deleted, an evicted text can't be
    // loaded again, so the empty answer proves the eviction.
    gTargetContext = &context;
    EXPECT_STREQ(msgGetMessage(id(5, 7)), "") << "with no tool served the oldest text goes, whoever owns it";
}

TEST_F(Messages, ToolTextsWithoutModulePathComeFromTheResourceDirectory) {
    files_.install();
    files_.write("RSRC/Painter.dv", entry(3, "US", "paint"));
    // With both paths null only the record's name is left to find the file, which here lies
    // directly in the installation's RSRC, without a QUEL level.
    tools.records[0] = TOOLRECORD{"Painter", nullptr, nullptr};
    _DVEX_extFindToolById = findTool;
    TOOLCONTEXT context{};
    context.toolId = 1;
    gTargetContext = &context;
    start();
    EXPECT_STREQ(msgGetMessage(id(3, 7)), "paint");
}

TEST_F(Messages, LanguageCodesCompareExactly) {
    struct Case {
        const char* code;
        int32_t index;
    };
    // A different letter case, a longer code, an empty one and null all fall back to 0, the
    // American index; there is no separate error value.
    for (const Case& c : {Case{"US", 0}, Case{"FR", 1}, Case{"SP", 2}, Case{"KJ", 3}, Case{"fr", 0}, Case{"FRA", 0},
                          Case{"", 0}, Case{nullptr, 0}}) {
        EXPECT_EQ(getLangageCodeNumber(c.code), c.index) << (c.code ? c.code : "NULL");
    }
    struct Name {
        int32_t index;
        const char* code;
    };
    // The way back is just as lenient: an index below 0 or above 3 gives "US".
    for (const Name& n : {Name{0, "US"}, Name{1, "FR"}, Name{2, "SP"}, Name{3, "KJ"}, Name{4, "US"}, Name{-1, "US"},
                          Name{1000, "US"}}) {
        EXPECT_STREQ(getLangageCodeName(n.index), n.code) << n.index;
    }
}

TEST_F(Messages, ReferenceFilesHoldTheirTextsInNumberOrder) {
    // French is preferred and American fills in, so of the two entries numbered 10 the French one
    // is kept, while number 40, present only in Spanish, is left out. Three texts remain of five
    // entries.
    host().prefs.language = 1;
    const std::string path =
        files_.write("ref.msg", entry(30, "US", "thirty") + entry(10, "FR", "dix") + entry(10, "US", "ten") +
                                    entry(20, "US", "vingt") + entry(40, "SP", "cuarenta"));
    Msgref* reference = msgrefLoad(path.c_str());
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(reference->count, 3);
    // The index is the place in number order, not the message number: the file has 30, 10, 20, and
    // the texts come as 10, 20, 30.
    EXPECT_STREQ(msgrefGet(reference, 0), "dix");
    EXPECT_STREQ(msgrefGet(reference, 1), "vingt");
    EXPECT_STREQ(msgrefGet(reference, 2), "thirty");
    EXPECT_STREQ(msgrefGet(reference, 3), "") << "index equal to the count";
    EXPECT_STREQ(msgrefGet(reference, -1), "");
    // The array has one more element than the count, a null that ends it.
    EXPECT_EQ(reference->strings[3], nullptr);
    msgrefRelease(reference);
    EXPECT_EQ(msgrefLoad(files_.path("absent").c_str()), nullptr);
    // A file whose entries all belong to other languages leaves no text and is answered like a
    // missing file, so a loaded reference has at least one.
    EXPECT_EQ(msgrefLoad(files_.write("empty.msg", entry(1, "SP", "solo")).c_str()), nullptr);
    EXPECT_EQ(msgrefLoad(nullptr), nullptr);
    EXPECT_STREQ(msgrefGet(nullptr, 0), "");
    msgrefRelease(nullptr);
}

}  // namespace
