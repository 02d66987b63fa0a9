// Preferences files in the installation directory, and unique object names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dalvex/files.h"
#include "dalvex/memory.h"
#include "dalvex/messages.h"
#include "host/host.h"
#include "scratch_directory.h"

namespace {

using Preferences = dvxtest::HostTest;
using UniqueNames = dvxtest::HostTest;

// The members fill 24 bytes without padding on the usual ABIs (4 + 12 + 8), so copying or
// comparing the raw bytes of a record covers nothing but its values.
struct Settings {
    int32_t version;
    char label[12];
    double scale;
};

// Counts calls of defaults(). It is shared by the whole file, so a test that checks it must set it
// to 0 first.
int defaultsCalls = 0;
void defaults(void* record) {
    ++defaultsCalls;
    auto* settings = static_cast<Settings*>(record);
    *settings = Settings{3, "default", 2.5};
}

TEST_F(Preferences, AFileOfTheRightSizeFillsTheRecordAndAnyOtherIsRewritten) {
    ScratchDirectory files;
    files.install();
    const Settings record{9, "stored", 1.0};
    // The explicit length keeps the zero bytes inside the record; built from a plain C string, the
    // content would end at the first one.
    const std::string stored(reinterpret_cast<const char*>(&record), sizeof record);
    struct Case {
        const char* name;
        bool present;
        std::string content;
        bool fromFile;
        int32_t version;
    };
    const Case cases[] = {
        {"no file", false, "", false, 3},
        {"one byte short", true, stored.substr(0, sizeof(Settings) - 1), false, 3},
        {"one byte long", true, stored + "x", false, 3},
        {"exact size", true, stored, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case ends with a full-size file on disk, so without this removal "no file" would
        // only hold for the first row.
        std::filesystem::remove(files.path("prefs.dat"));
        if (c.present) files.write("prefs.dat", c.content);
        defaultsCalls = 0;
        Settings settings{};
        // The process starts each case outside the installation directory, which is what makes the
        // later check meaningful: the call itself has to change into it.
        std::filesystem::current_path("/");
        EXPECT_EQ(ioGetPrefsFile("prefs.dat", sizeof settings, &settings, defaults), c.fromFile);
        // The defaults run once when the file is missing or of another size, and not at all when
        // the file is used.
        EXPECT_EQ(defaultsCalls, c.fromFile ? 0 : 1);
        // Version 9 can only come from the stored record and 3 only from defaults(), so this tells
        // which of the two filled the settings.
        EXPECT_EQ(settings.version, c.version);
        EXPECT_EQ(currentDirectory(), files.root());
        EXPECT_EQ(files.read("prefs.dat").size(), sizeof(Settings)) << "the file has the record's size";
    }
}

TEST_F(Preferences, SavedRecordsLoadBack) {
    ScratchDirectory files;
    files.install();
    const Settings saved{5, "saved", 0.25};
    EXPECT_TRUE(ioSavePrefsFile("user.prf", sizeof saved, &saved));
    // No size is passed here, unlike ioGetPrefsFile; the bytes come back in a block that the
    // caller owns and releases with Free.
    void* loaded = ioLoadPrefsFile("user.prf");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::memcmp(loaded, &saved, sizeof saved), 0);
    Free(loaded);
    Settings read{};
    EXPECT_TRUE(ioGetPrefsFile("user.prf", sizeof read, &read, nullptr));
    EXPECT_STREQ(read.label, "saved");
    EXPECT_EQ(ioLoadPrefsFile("absent.prf"), nullptr);
    PREFS zeroed;
    // The fill makes every byte non-zero, so the zero seen afterwards must have been written by
    // the call. The result is still false, because new.prf does not exist yet.
    std::memset(&zeroed, 0x5a, sizeof zeroed);
    EXPECT_FALSE(ioGetPrefsFile("new.prf", sizeof zeroed, &zeroed, nullptr));
    EXPECT_EQ(zeroed.lengthUnit, 0) << "without defaults the record starts from zeros";
    // install() only sets QUELPATH and creates nothing, so the path now names a directory that
    // does not exist and the save has to report failure.
    files.install("absent");
    EXPECT_FALSE(ioSavePrefsFile("user.prf", sizeof saved, &saved)) << "no installation directory";
}

// Builds an object on zeroed storage. strncpy stops one byte before the end of the field, so the
// last byte stays zero and a name that is too long is cut but still terminated.
GEN3D named(const char* name, uint32_t kind = GEN3D_SHAPE) {
    GEN3D object{};
    object.flags = kind;
    std::strncpy(object.name, name, sizeof object.name - 1);
    return object;
}

TEST_F(UniqueNames, ANameSharedTwiceGetsACounter) {
    GEN3D a = named("Box"), b = named("Box"), c = named("Sphere");
    // The object lists end at a null pointer. A list with nothing in it and no list at all both
    // give the name back unchanged.
    GEN3D* none[] = {nullptr};
    GEN3D* once[] = {&a, &c, nullptr};
    // The object itself is in the list and counts as one match, so it takes a second "Box" to
    // bring on the suffix.
    GEN3D* twice[] = {&a, &b, &c, nullptr};
    EXPECT_STREQ(ioGetUniqueName(none, &a), "Box");
    EXPECT_STREQ(ioGetUniqueName(nullptr, &a), "Box");
    EXPECT_STREQ(ioGetUniqueName(once, &a), "Box") << "one match is not enough";
    const std::string first = ioGetUniqueName(twice, &a);
    const std::string second = ioGetUniqueName(twice, &b);
    // The counter's start is not assumed, since other calls in the process may have moved it. Only
    // the "Box#" prefix and the step of one between two calls are fixed; substr(4) drops that
    // prefix.
    ASSERT_EQ(first.rfind("Box#", 0), 0u) << first;
    const int counter = std::stoi(first.substr(4));
    EXPECT_EQ(second, "Box#" + std::to_string(counter + 1));
}

TEST_F(UniqueNames, LongNamesAreShortenedToKeepTheirSuffix) {
    // With 21 characters, even the shortest suffix such as "#1" would make 23, one more than the
    // 22 allowed, so the name has to lose characters at its end.
    GEN3D a = named("A-very-long-object-nm"), b = named("A-very-long-object-nm");  // 21 characters
    GEN3D* twice[] = {&a, &b, nullptr};
    const std::string unique = ioGetUniqueName(twice, &a);
    EXPECT_LE(unique.size(), 22u);
    const size_t hash = unique.find('#');
    ASSERT_NE(hash, std::string::npos) << unique;
    // What stands before the '#' must be an unchanged beginning of the old name, however many
    // digits the counter has by now.
    EXPECT_EQ(unique.substr(0, hash), std::string("A-very-long-object-nm").substr(0, hash));
    // The same object asked for twice gets two different names, because the counter moves on with
    // each suffixed name.
    EXPECT_NE(std::string(ioGetUniqueName(twice, &a)), unique) << "still unique after the cut";
    GEN3D full{};
    // Reading this name must stop at the field's end, not at a terminator. The list holds no
    // object of that name, so all 22 characters come back without a suffix.
    std::memset(full.name, 'z', sizeof full.name);  // no NUL in the field
    GEN3D* alone[] = {&a, nullptr};
    EXPECT_EQ(std::string(ioGetUniqueName(alone, &full)), std::string(22, 'z'));
}

TEST_F(UniqueNames, UnnamedObjectsAreNamedByKind) {
    ScratchDirectory files;
    const std::string module = files.makeDirectory("module");
    files.write("module/QUEL/newmsg.dv", "@@%8@@US@@oom@@ @@%16@@US@@Curve@@ @@%18@@US@@Object@@");
    // The message system is started with five files in the module's QUEL directory; these four get
    // a single filler entry, as only newmsg.dv holds the words checked below.
    for (const char* name : {"help.dv", "intermsg.dv", "zrvmenus.dv", "local.dv"}) {
        files.write(std::string("module/QUEL/") + name, "@@%1@@US@@x@@");
    }
    // The global keeps a bare pointer into module's characters, so the string has to outlive its
    // use and the pointer is cleared before the test ends.
    hInstZorvi = module.c_str();
    PREFS prefs{};
    gPrefsPtr = &prefs;
    ASSERT_EQ(msgMgr_Init(), 0);
    // An empty name is replaced by a word for the kind: GEN3D_CURVE gives "Curve", while
    // GEN3D_SHAPE, the default of named(), gives "Object".
    GEN3D curve = named("", GEN3D_CURVE), shape = named(""), other = named("");
    GEN3D* scene[] = {&curve, &shape, nullptr};
    EXPECT_EQ(std::string(ioGetUniqueName(scene, &curve)).rfind("Curve#", 0), 0u);
    GEN3D* single[] = {&shape, &other, &curve, nullptr};
    EXPECT_EQ(std::string(ioGetUniqueName(single, &other)).rfind("Object#", 0), 0u);
    msgFreeMessages();
    // Called with two null pointers, this runs the registered clean-up, so no buffer made during
    // the test outlives it.
    TrashRegister(nullptr, nullptr);
    hInstZorvi = nullptr;
    // prefs is a local variable; leaving its address in the global would make later code read a
    // dead object.
    gPrefsPtr = nullptr;
}

}  // namespace
