// Every allocation of the services may run out of memory: the command raises, leaves nothing recorded, and the
// same command then works.
#include <gtest/gtest.h>

#include <string>

#include "dalvex/files.h"
#include "dalvex/memory.h"
#include "dalvex/messages.h"
#include "dalvex/strings.h"
#include "dalvex/units.h"
#include "host/host.h"

namespace {

// Fixture for commands that must stand any of their allocations being refused. A command returns
// its result as text, so that runs before and after the refusals can be compared.
class Raises : public dvxtest::HostTest {
  protected:
    // A command proved under faults (see refuseEachAllocation), whose result is the same after the refusals.
    template <typename Command>
    void failEachAllocation(const char* name, Command command) {
        SCOPED_TRACE(name);
        std::string first, again;
        // The first run has no refusals and gives the reference text; if it raises, there is
        // nothing to compare and the helper stops.
        ASSERT_FALSE(run([&] { first = command(); }).raised);
        // The number must be above zero, so a command in which nothing was refused does not pass
        // as proved.
        EXPECT_GT(refuseEachAllocation([&] { command(); }), 0);
        ASSERT_FALSE(run([&] { again = command(); }).raised);
        // State damaged by a refused run would show up as a different text here, even when the
        // command no longer raises.
        EXPECT_EQ(again, first);
    }
};

TEST_F(Raises, NothingIsLeftBehindAndTheNextCommandWorks) {
    // The path string is made outside the commands and captured by reference, so a raise inside
    // one does not jump over its destructor.
    const std::string references = writeFile("ref.msg", "@@%1@@US@@one@@ @@%2@@US@@two@@ @@%3@@US@@three@@");
    failEachAllocation("message reference file", [&] {
        Msgref* reference = msgrefLoad(references.c_str());
        // The string is created after the load, the step that reads the file, so a raise there
        // leaves no string behind.
        std::string text(msgrefGet(reference, 0));
        text.append(msgrefGet(reference, 2));
        msgrefRelease(reference);
        return text;
    });
    failEachAllocation("catalogue list", [] {
        // A literal, not a string: a raise would skip the string's destructor.
        static constexpr char list[] = "#CATLIS\n#VERS 1\nchair\n@lamp\n";
        int32_t count = 0;
        // The length passed leaves out the literal's closing NUL. The names are copied into text
        // before Free, because the entries belong to the caller and are gone after it.
        CatListEntry* entries = memGetCatListContent(list, static_cast<int32_t>(sizeof list - 1), &count);
        std::string text(entries[0].name);
        text.append(entries[1].name).append(std::to_string(count));
        Free(entries);
        return text;
    });
    failEachAllocation("file content", [&] {
        char* content = ioGetFileContent(references.c_str());
        const std::string text = content;
        Free(content);
        return text;
    });
    failEachAllocation("concatenation", [] {
        // Two steps can fail here: dumpstr makes the first block and strcatvar extends it. A
        // refusal in the second must not leave the first block recorded. The cast gives the end
        // mark a pointer type, which variable arguments do not do by themselves.
        char* text = strcatvar(dumpstr("a"), "b", "c", static_cast<const char*>(nullptr));
        const std::string copy = text;
        Free(text);
        return copy;
    });
    // Selects feet-and-inches parsing for the command below, whose text stands for 5 x 12 + 3 +
    // 1/2 = 63.5 inches.
    host().prefs.lengthUnit = UNIT_FEET_INCHES;
    failEachAllocation("typed length", [] {
        float out = 0;
        std::string text(unitUnitStringToWorld("5'3\"1/2", &out) ? "read " : "failed ");
        return text.append(std::to_string(out));
    });
}

TEST_F(Raises, MessagesSurviveARaiseWhileTheirFilesAreIndexed) {
    writeFile("module/QUEL/newmsg.dv", "@@%8@@US@@Out of memory@@ @@%9@@US@@nine@@");
    for (const char* name : {"help.dv", "intermsg.dv", "zrvmenus.dv", "local.dv"}) {
        writeFile(std::string("module/QUEL/") + name, "@@%1@@US@@x@@");
    }
    failEachAllocation("start of the messages", [] {
        const int32_t result = msgMgr_Init();
        std::string text(std::to_string(result));
        // The shift puts 9 above a low byte of 3, which makes 2307; newmsg.dv was given an entry
        // numbered 9.
        text.append(msgGetMessage((9 << 8) | 3));
        // Freeing belongs to the command, so each run, the one after the refusals included, starts
        // the messages from nothing.
        msgFreeMessages();
        return text;
    });
}

}  // namespace
