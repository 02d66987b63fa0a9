// The bridge's slots and tables, seen the way a plug-in tool sees them: by their exported names.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <tcl.h>

#include <cstring>
#include <string>
#include <vector>

#include "plixovem.h"

namespace {

// The host functions the bridge binds, in the order it must look them up, written out independently of the
// library's own list.
const char* const boundNames[] = {"alrtMakeAlert1",
                                  "alrtMakeAlert2",
                                  "extFindRealNameById",
                                  "extFindToolId",
                                  "extFindToolByName",
                                  "extFindTool",
                                  "extSaveIOToolConfig",
                                  "CheckInQuiet_Array",
                                  "CheckIn_GEN3D",
                                  "CheckOut_GEN3D",
                                  "ctxtTransformIO",
                                  "ctxtPrintBegin",
                                  "ctxtPrintDo",
                                  "ctxtPrintEnd",
                                  "ctxtRefreshScreen",
                                  "ctxtGetInfos",
                                  "protoGetResult",
                                  "protoAppendResult",
                                  "protoReturn",
                                  "protoMatch",
                                  "protoAppendCmd",
                                  "protoAppendString",
                                  "protoAppendVarString",
                                  "protoAppendVarCmd",
                                  "protoSetResult",
                                  "protoSetCmd",
                                  "protoMatchOption",
                                  "protoMatchString",
                                  "protoSend",
                                  "widgetSetClass",
                                  "ctxtGrabReturn",
                                  "ndlgNewDialog",
                                  "ctxtOpenDialogPtr",
                                  "ctxtOpenDialog",
                                  "ctxtCloseDialog",
                                  "ndlgEndModalDialog",
                                  "ndlgModalDialog",
                                  "ndlgActivateItem",
                                  "ndlgIsActivateItem",
                                  "ndlgSetDialogTitle",
                                  "ndlgSetTextItem",
                                  "ndlgToggleItem",
                                  "ndlgAddItem",
                                  "ndlgMakeEditTextEdited",
                                  "ndlgDeactivateItem",
                                  "ndlgEnableItem",
                                  "ndlgDisableItem",
                                  "ndlgSetOkButton",
                                  "ndlgGetTextItem",
                                  "ndlgSpecialItem",
                                  "ndlgAttachBitmapUserItem",
                                  "ndlgAttachMethodUserItem",
                                  "ndlgInvalItem",
                                  "ndlgSetScrollValue",
                                  "ndlgSetScrollLimits",
                                  "ndlgGetScrollValue",
                                  "ndlgGetPopupChoice",
                                  "ndlgSetPopupChoice",
                                  "ndlgSetPopupList",
                                  "ndlgSetTextFloat",
                                  "ndlgSetTextInteger",
                                  "ndlgSetTextWorld",
                                  "ndlgSetTextPOINT3D",
                                  "ndlgSetTextROT3D",
                                  "ndlgSetTextAngle",
                                  "ndlgVerifyFloat",
                                  "ndlgVerifyWorld",
                                  "ndlgVerifyShort",
                                  "ndlgVerifyInt",
                                  "ndlgVerifyAngle",
                                  "ndlgVerifyCoordXYZ",
                                  "ndlgVerifyRotXYZ",
                                  "Pref_SavePrefs",
                                  "rendu_libere_matiere",
                                  "rendu_nouvelle_matiere",
                                  "rendu_cherche_matiere",
                                  "zrvColorRecToColor",
                                  "zrvColorToColorRec",
                                  "Get_angle_SPOT3D",
                                  "Get_lights",
                                  "Get_angle_CAMERA3D",
                                  "Get_current_view",
                                  "Get_cameras",
                                  "Set_angle_SPOT3D",
                                  "Set_angle_CAMERA3D",
                                  "devPrintScaleLine",
                                  "printSpoolAll",
                                  "printGetPage",
                                  "printSetPrivateInfo",
                                  "printGetPrivateInfo",
                                  "catFlushTmpDir",
                                  "catCreateTmpDir",
                                  "menuToggleLang",
                                  "devGetBmapRow24b",
                                  "devMeasureText",
                                  "devMeasureHText",
                                  "ShowSouris",
                                  "HideSouris"};
constexpr int boundCount = sizeof boundNames / sizeof boundNames[0];
// Later tests use positions in this list as literals: 28 for protoSend, 97 for HideSouris, and 97
// names left once one is taken out. Adding, removing or moving a name means updating those numbers
// too.
static_assert(boundCount == 98);
// These two slots are exported like the others, but an import must leave them null even when the
// host's table holds an entry of that name.
const char* const unboundNames[] = {"devReverseArrayRGB", "ndlgAttachPopupUserItem"};

// The exported slot `_PXOV_<name>`, found by name as a tool's loader would.
PLIXOVEM_FUNCTION* slot(const char* name) {
    // The lookup needs the plain, unmangled symbol name. A symbol that is not exported gives null,
    // which only the load-time code checks for; the other callers dereference the result at once.
    const std::string symbol = std::string("_PXOV_") + name;
    return static_cast<PLIXOVEM_FUNCTION*>(dlsym(RTLD_DEFAULT, symbol.c_str()));
}

// A recognisable stand-in for the host's function `index` of a table (never called).
PLIXOVEM_FUNCTION fake(int index, int generation) {
    // The generation sets the high part and the index the low part, so values from different
    // tables or names never coincide in these tests: fake(0, 1) is 0x10010, fake(28, 1) is 0x101D0
    // and fake(0, 2) is 0x20010. Adding 1 to the index keeps the low part from being zero.
    return reinterpret_cast<PLIXOVEM_FUNCTION>(static_cast<uintptr_t>(0x10000 * generation + 16 * (index + 1)));
}

// The slots as they were before any test ran: taken while the program loads.
struct LoadState {
    std::vector<PLIXOVEM_FUNCTION> bound, unbound;
    // Values are stored in the order of the name lists, so index i here matches boundNames[i]. A
    // missing export is recorded as the non-null fake(0, 99): the program still loads, and the
    // null check on that entry fails later instead.
    LoadState() {
        for (const char* name : boundNames) bound.push_back(slot(name) ? *slot(name) : fake(0, 99));
        for (const char* name : unboundNames) unbound.push_back(slot(name) ? *slot(name) : fake(0, 99));
    }
};
// As a namespace-scope object this is built before main, hence before a ToolBridge fixture first
// writes null to the slots. Taken any later, the snapshot could no longer tell a slot that loaded
// as null from one that was cleared.
const LoadState atLoad;

// A real Tcl hash table of string keys, as the host builds it. Its find operation can be watched.
class HostTable {
  public:
    HostTable() { Tcl_InitHashTable(&table, TCL_STRING_KEYS); }
    ~HostTable() { Tcl_DeleteHashTable(&table); }
    // Adding a name twice keeps one entry with the last function, since isNew is ignored. Tcl
    // copies string keys, so the name need not outlive the call.
    void add(const char* name, PLIXOVEM_FUNCTION function) {
        int isNew = 0;
        Tcl_HashEntry* entry = Tcl_CreateHashEntry(&table, name, &isNew);
        Tcl_SetHashValue(entry, reinterpret_cast<ClientData>(function));
    }
    // Records every key looked up, then answers as the table would.
    void watch() {
        realFind = table.findProc;
        table.findProc = &recordingFind;
        watched = this;
    }
    Tcl_HashTable* get() { return &table; }
    std::vector<std::string> asked;

  private:
    static Tcl_HashEntry* recordingFind(Tcl_HashTable* table, const char* key) {
        watched->asked.push_back(key);
        return watched->realFind(table, key);
    }
    Tcl_HashTable table;
    Tcl_HashEntry* (*realFind)(Tcl_HashTable*, const char*) = nullptr;
    // Tcl's find callback carries no user pointer, so the recorder finds its object through this
    // static. It holds one table at a time; watching another redirects the recording to that one.
    static inline HostTable* watched = nullptr;
};

class ToolBridge : public testing::Test {
  protected:
    // The slots are globals of the process, so each test starts with them null and clears them
    // again when it ends. Otherwise an entry bound by one test would look like the work of the
    // next one's import.
    void SetUp() override {
        for (const char* name : boundNames) *slot(name) = nullptr;
        for (const char* name : unboundNames) *slot(name) = nullptr;
    }
    void TearDown() override { SetUp(); }
};

// The values come from the snapshot, not from the live slots, so the result does not depend on
// which tests ran earlier.
TEST(ToolBridgeLoad, EverySlotIsExportedAndNullAtLoad) {
    for (int i = 0; i < boundCount; ++i) {
        SCOPED_TRACE(boundNames[i]);
        ASSERT_NE(slot(boundNames[i]), nullptr);
        EXPECT_EQ(atLoad.bound[i], nullptr);
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(unboundNames[i]);
        ASSERT_NE(slot(unboundNames[i]), nullptr);
        EXPECT_EQ(atLoad.unbound[i], nullptr);
    }
}

// Unlike the slots, these variables are read live, so the test holds only while nothing that ran
// earlier in the process has changed them.
TEST(ToolBridgeLoad, SharedTablesHoldTheirLoadValues) {
    for (int id = 0; id < PLIXOVEM_TOOL_NAME_COUNT; ++id) {
        ASSERT_NE(gToolNames[id], nullptr);
        EXPECT_STREQ(gToolNames[id], "") << "tool id " << id;
    }
    EXPECT_EQ(sizeof gToolNames / sizeof gToolNames[0], 108u);
    EXPECT_EQ(gIOToolNames[2], nullptr);
    EXPECT_EQ(gPrefsToolNames[2], nullptr);
    EXPECT_EQ(gDriverToolNames[0], nullptr);
    EXPECT_EQ(gLocalToolNames[0], nullptr);
    EXPECT_STREQ(menuLanguage[0], "English");
    EXPECT_STREQ(menuLanguage[1], "Francais");
    EXPECT_EQ(menuLanguage[2], nullptr);
    EXPECT_EQ(p_landscape, 0);
    EXPECT_EQ(printInfos, nullptr);
    for (PLIXOVEM_FUNCTION hook : {devprintbmap, devprintfrect, devprinttext, devprintline, devprintshape,
                                   devprintcolor, devprintdotlongdotline, devprintdotdotline, devprintrect}) {
        EXPECT_EQ(hook, nullptr);
    }
    EXPECT_EQ(widgetClasses, nullptr);
    EXPECT_EQ(widgetNumClasses, 0);
    EXPECT_EQ(hFontZorvi, nullptr);
    EXPECT_EQ(hDllInstance, nullptr);
}

TEST_F(ToolBridge, EachHostFunctionLandsInTheSlotOfItsName) {
    HostTable host;
    for (int i = 0; i < boundCount; ++i) host.add(boundNames[i], fake(i, 1));
    // Indices 200 to 202 lie beyond the 98 bound names, so if one of these values turned up in a
    // bound slot, it could not be mistaken for the right one.
    host.add(unboundNames[0], fake(200, 1));
    host.add(unboundNames[1], fake(201, 1));
    host.add("notATool", fake(202, 1));
    ToolsImport(host.get());
    for (int i = 0; i < boundCount; ++i) EXPECT_EQ(*slot(boundNames[i]), fake(i, 1)) << boundNames[i];
    // These two go through the declared variables instead of dlsym, which shows that the header's
    // names and the exported symbols are the same storage. protoSend is the 29th name, hence index
    // 28.
    EXPECT_EQ(_PXOV_protoSend, fake(28, 1));
    EXPECT_EQ(_PXOV_HideSouris, fake(97, 1));
    for (const char* name : unboundNames) EXPECT_EQ(*slot(name), nullptr) << name;
}

TEST_F(ToolBridge, NamesAreLookedUpOnceEachInTheirOrder) {
    HostTable host;
    // With a single entry present, 97 of the 98 lookups miss. The full count below therefore also
    // shows that a miss does not end the import early.
    host.add("ShowSouris", fake(0, 1));
    host.watch();
    ToolsImport(host.get());
    ASSERT_EQ(host.asked.size(), static_cast<size_t>(boundCount));
    for (int i = 0; i < boundCount; ++i) EXPECT_EQ(host.asked[i], boundNames[i]) << "lookup " << i;
}

TEST_F(ToolBridge, AMissingNameLeavesItsSlotAndBindsTheOthers) {
    HostTable host;
    for (int i = 0; i < boundCount; ++i) {
        if (std::strcmp(boundNames[i], "protoSend") != 0) host.add(boundNames[i], fake(i, 1));
    }
    ToolsImport(host.get());
    // Null here is the value SetUp stored: the import found no entry and did not write to the
    // slot.
    EXPECT_EQ(_PXOV_protoSend, nullptr);
    for (int i = 0; i < boundCount; ++i) {
        if (std::strcmp(boundNames[i], "protoSend") != 0) {
            EXPECT_EQ(*slot(boundNames[i]), fake(i, 1)) << boundNames[i];
        }
    }

    // A slot the host or a tool stored by hand is kept as well.
    _PXOV_protoSend = fake(500, 3);
    // The table still lacks protoSend, so this import rewrites the other 97 slots with the values
    // they had and must keep fake(500, 3), which no table holds.
    ToolsImport(host.get());
    EXPECT_EQ(_PXOV_protoSend, fake(500, 3));
}

TEST_F(ToolBridge, ASecondImportReplacesOnlyWhatItsTableHas) {
    HostTable first, second;
    for (int i = 0; i < boundCount; ++i) first.add(boundNames[i], fake(i, 1));
    second.add("ShowSouris", fake(0, 2));
    ToolsImport(first.get());
    ToolsImport(second.get());
    // Counting the matches guards against a loop that skips too much: 98 names less ShowSouris
    // must leave exactly 97 slots with their first-generation value.
    int kept = 0;
    for (int i = 0; i < boundCount; ++i) {
        if (std::strcmp(boundNames[i], "ShowSouris") == 0) continue;
        EXPECT_EQ(*slot(boundNames[i]), fake(i, 1)) << boundNames[i];
        kept += *slot(boundNames[i]) == fake(i, 1);
    }
    EXPECT_EQ(kept, 97);
    EXPECT_EQ(_PXOV_ShowSouris, fake(0, 2));
}

TEST_F(ToolBridge, ANullOrEmptyTableBindsNothing) {
    _PXOV_alrtMakeAlert1 = fake(1, 4);
    ToolsImport(nullptr);
    HostTable empty;
    ToolsImport(empty.get());
    EXPECT_EQ(_PXOV_alrtMakeAlert1, fake(1, 4));
    // Starts at 1 because slot 0, alrtMakeAlert1, was filled by hand above and must keep that
    // value; the rest must still be null from SetUp.
    for (int i = 1; i < boundCount; ++i) EXPECT_EQ(*slot(boundNames[i]), nullptr) << boundNames[i];
}

// The shared object that holds `ToolsImport`, found among the loaded objects.
struct Needed {
    // Stays empty when no loaded object matched, which the test checks before it trusts the list
    // of libraries.
    std::string path;
    bool sawDynamicSection = false;
    std::vector<std::string> libraries;
};

// A callback for dl_iterate_phdr: returning 0 moves on to the next loaded object, and returning 1
// stops at the first whose path contains the library's name.
int collectNeeded(dl_phdr_info* info, size_t, void* out) {
    auto* needed = static_cast<Needed*>(out);
    if (std::strstr(info->dlpi_name, "libplixovem") == nullptr) return 0;
    needed->path = info->dlpi_name;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
        const auto* dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        needed->sawDynamicSection = true;
        const char* strings = nullptr;
        // The string table is located in a pass of its own, because DT_NEEDED entries hold only
        // offsets into it and may come before DT_STRTAB.
        for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
            // The pointer is used as an absolute address, without adding dlpi_addr. This relies on
            // the loader having relocated the entry in memory, as glibc usually does.
            if (d->d_tag == DT_STRTAB) strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
        }
        for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL && strings; ++d) {
            if (d->d_tag == DT_NEEDED) needed->libraries.push_back(strings + d->d_un.d_val);
        }
    }
    return 1;
}

TEST(ToolBridgeLoad, TheLibraryLinksNeitherTheOtherLibrariesNorTcl) {
    Needed needed;
    dl_iterate_phdr(&collectNeeded, &needed);
    // Without these two assertions, a library that was not found or not parsed would leave the
    // list empty, and the loop below would pass without checking anything.
    ASSERT_FALSE(needed.path.empty());
    ASSERT_TRUE(needed.sawDynamicSection);
    // The list holds direct dependencies only; what those libraries load in turn is not examined.
    // Matching is by case-sensitive substring, so a name such as libtcl8.6.so is caught whatever
    // its version.
    for (const std::string& library : needed.libraries) {
        EXPECT_EQ(library.find("dalvex"), std::string::npos) << library;
        EXPECT_EQ(library.find("vandrel"), std::string::npos) << library;
        EXPECT_EQ(library.find("tcl"), std::string::npos) << library;
    }
}

}  // namespace
