// Numbered messages: the index of each message file, the cache of 200 decoded texts, in-memory texts and the
// choice of language.
//
// The cache and the indexes live in memory from std::malloc: a lookup never raises and never re-enters the
// allocator, so the allocator may itself ask for a text when memory has run out.
#include "dalvex/messages.h"

#include <cstdlib>
#include <cstring>

#include "dalvex/files.h"
#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/strings.h"
#include "garbymgr/garby.h"
#include "platform/platform.h"
#include "runtime/message_files.h"
#include "runtime/message_ids.h"
#include "runtime/resource_files.h"

namespace dalvex {
namespace {

constexpr int32_t kSlotCount = 200;
constexpr int32_t kKinds = 9;
constexpr int32_t kNoOwner = -1;
const char kEmpty[] = "";

constexpr const char* kResourceNames[kKinds] = {nullptr,    "help.dv", "intermsg.dv", "newmsg.dv", "zrvmenus.dv",
                                                "local.dv", nullptr,   nullptr,       nullptr};
constexpr int32_t kInitOrder[] = {MSG_KIND_LIBRARY, MSG_KIND_HELP, MSG_KIND_INTERNAL, MSG_KIND_MENUS, MSG_KIND_LOCAL};

struct LanguageEntry {
    const char* name;
    const char* code;
};
constexpr LanguageEntry kLanguages[] = {
    {"American", "US"}, {"French", "FR"}, {"Spanish", "SP"}, {"Japanese", "KJ"}, {nullptr, nullptr}};
constexpr int32_t kLanguageCount = 4;

struct MessageFileEntry {
    char* toolFile;  // kind 7: the name of the tool file indexed
    char* path;      // absolute path of the file indexed
    int32_t count;
    MessageIndexEntry* index;
};

struct MessageSlot {
    char* text;       // NULL when empty
    MessageId id;     // with the pin mark; 0 when empty
    uint64_t loaded;  // order of loading: the smallest was loaded longest ago
    int32_t uses;
    int32_t owner;  // tool id for kind 7, else kNoOwner
};

MessageSlot* slots = nullptr;
MessageFileEntry files[kKinds] = {};
uint64_t loads = 0;
int32_t memoryCounter = 0;
int32_t cleanUpRegistered = 0;

int32_t kindOf(MessageId id) {
    return id & MSG_KIND_MASK;
}
int32_t numberOf(MessageId id) {
    return id >> 8;
}

int32_t currentLanguage() {
    if (gPrefsPtr == nullptr) return LANG_AMERICAN;
    const int32_t language = gPrefsPtr->language;
    return language >= 0 && language < kLanguageCount ? language : LANG_AMERICAN;
}

bool haveTarget() {
    return gTargetContext != nullptr;
}
int32_t ownerFor(int32_t kind) {
    return kind == MSG_KIND_TOOL && haveTarget() ? gTargetContext->toolId : kNoOwner;
}

void emptySlot(MessageSlot& slot) {
    std::free(slot.text);
    slot = MessageSlot{nullptr, 0, 0, 0, kNoOwner};
}

void dropIndex(int32_t kind) {
    MessageFileEntry& file = files[kind];
    std::free(file.toolFile);
    std::free(file.path);
    std::free(file.index);
    file = MessageFileEntry{};
}

char* copyText(const char* text) {
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

MessageSlot* findSlot(int32_t kind, int32_t number, int32_t owner) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        MessageSlot& slot = slots[i];
        if (slot.id != 0 && kindOf(slot.id) == kind && numberOf(slot.id) == number && slot.owner == owner) return &slot;
    }
    return nullptr;
}

// A free slot, else the one loaded longest ago among the unpinned slots of other owners, else among the
// unpinned slots, else among all; the lowest slot wins a tie. Its old text is freed.
MessageSlot& takeSlot() {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (slots[i].id == 0) return slots[i];
    }
    const bool target = haveTarget();
    const int32_t tool = target ? gTargetContext->toolId : kNoOwner;
    const auto unpinnedElsewhere = [&](const MessageSlot& s) {
        return (s.id & MSG_PINNED) == 0 && (!target || s.owner != tool);
    };
    const auto unpinned = [](const MessageSlot& s) { return (s.id & MSG_PINNED) == 0; };
    const auto any = [](const MessageSlot&) { return true; };
    MessageSlot* chosen = nullptr;
    const auto pass = [&](const auto& eligible) {
        for (int32_t i = 0; i < kSlotCount; ++i) {
            if (eligible(slots[i]) && (chosen == nullptr || slots[i].loaded < chosen->loaded)) chosen = &slots[i];
        }
        return chosen != nullptr;
    };
    if (!pass(unpinnedElsewhere) && !pass(unpinned)) pass(any);
    emptySlot(*chosen);
    return *chosen;
}

// Stores a decoded text (taken over) in a slot.
const char* store(char* text, MessageId id, int32_t owner) {
    MessageSlot& slot = takeSlot();
    slot = MessageSlot{text, id, ++loads, 1, owner};
    return text;
}

// Empties the slots of a kind (of one owner for kind 7): their file is read again, perhaps in another language.
void forgetTexts(int32_t kind) {
    const int32_t owner = ownerFor(kind);
    for (int32_t i = 0; slots != nullptr && i < kSlotCount; ++i) {
        if (slots[i].id != 0 && kindOf(slots[i].id) == kind && slots[i].owner == owner) emptySlot(slots[i]);
    }
}

// Builds the index of a kind from the file at path; the old index and the texts read from it go in any case.
bool indexFile(int32_t kind, const char* path, const char* toolFile) {
    dropIndex(kind);
    forgetTexts(kind);
    char absolute[platform::kPathCapacity];
    if (!platform::absolutePath(path, absolute, sizeof absolute)) return false;
    char* text = ioGetFileContent(absolute);
    if (text == nullptr) return false;
    MessageIndexEntry* index = nullptr;
    const int32_t count = indexMessageText(text, std::strlen(text), currentLanguage(), &index);
    Free(text);
    char* pathCopy = count > 0 ? copyText(absolute) : nullptr;
    char* nameCopy = count > 0 && toolFile != nullptr ? copyText(toolFile) : nullptr;
    if (pathCopy == nullptr || (toolFile != nullptr && nameCopy == nullptr)) {
        std::free(index);
        std::free(pathCopy);
        std::free(nameCopy);
        return false;
    }
    files[kind] = MessageFileEntry{nameCopy, pathCopy, count, index};
    return true;
}

// The name of the current tool's message file: the base name of its module path, or its name, and ".dv".
bool toolFileName(const TOOLRECORD& tool, char* out, std::size_t capacity) {
    const char* source = tool.modulePath != nullptr ? tool.modulePath : tool.name;
    if (source == nullptr) return false;
    std::size_t length = std::strlen(source);
    if (tool.modulePath != nullptr) {
        const char* slash = std::strrchr(source, '/');
        const char* backslash = std::strrchr(source, '\\');
        if (backslash != nullptr && (slash == nullptr || backslash > slash)) slash = backslash;
        if (slash != nullptr) source = slash + 1;
        const char* dot = std::strrchr(source, '.');
        length = dot != nullptr && dot != source ? static_cast<std::size_t>(dot - source) : std::strlen(source);
    }
    if (length == 0 || length + 4 > capacity) return false;
    // ".dv" brings the terminator.
    std::memcpy(out, source, length);  // NOLINT(bugprone-not-null-terminated-result)
    std::memcpy(out + length, ".dv", 4);
    return true;
}

// Indexes the current tool's message file: a resource of that name, else a file of that name in the current
// directory (the RSRC directory for a tool without module path).
bool scanToolFile() {
    const TOOLRECORD* tool = currentTool();
    char name[platform::kPathCapacity];
    if (tool == nullptr || !toolFileName(*tool, name, sizeof name)) return false;
    if (tool->modulePath == nullptr) dirRestoreRsrcWD();
    char path[platform::kPathCapacity];
    if (findResource(name, path, sizeof path)) return indexFile(MSG_KIND_TOOL, path, name);
    return indexFile(MSG_KIND_TOOL, name, name);
}

// The kind-7 index for the current tool: kept while it names the same file, else made again.
const MessageFileEntry* toolIndex() {
    const TOOLRECORD* tool = currentTool();
    char name[platform::kPathCapacity];
    if (tool == nullptr || !toolFileName(*tool, name, sizeof name)) return nullptr;
    MessageFileEntry& file = files[MSG_KIND_TOOL];
    if (file.toolFile != nullptr && std::strcmp(file.toolFile, name) != 0) dropIndex(MSG_KIND_TOOL);
    if (file.index == nullptr && !scanToolFile()) return nullptr;
    return &file;
}

// Reads and decodes the text of an index entry; NULL when it cannot be read.
char* loadText(const MessageFileEntry& file, const MessageIndexEntry& entry) {
    auto* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(entry.length) + 1));
    if (text == nullptr) return nullptr;
    const int64_t read = platform::readRange(file.path, entry.offset, text, entry.length);
    if (read < 0) {
        std::free(text);
        return nullptr;
    }
    decodeMessageText(text, static_cast<std::size_t>(read), text);
    return text;
}

// Decodes a caller's text into new memory, before any slot is touched: the text may be a slot's own.
char* decodedCopy(const char* text) {
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) decodeMessageText(text, length, copy);
    return copy;
}

MessageId addInMemory(const char* text, int32_t marks) {
    if (text == nullptr || slots == nullptr) return 0;
    char* decoded = decodedCopy(text);
    if (decoded == nullptr) return 0;
    const auto id = static_cast<MessageId>(static_cast<uint32_t>(memoryCounter) * 256u + MSG_KIND_MEMORY + marks);
    ++memoryCounter;
    store(decoded, id, kNoOwner);
    return id;
}

void freeCache() {
    garbySetOutOfMemoryText(nullptr);
    if (slots != nullptr) {
        for (int32_t i = 0; i < kSlotCount; ++i) std::free(slots[i].text);
        std::free(slots);
        slots = nullptr;
    }
    for (int32_t kind = 0; kind < kKinds; ++kind) dropIndex(kind);
}

}  // namespace

}  // namespace dalvex

using namespace dalvex;

int32_t msgMgr_Init() {
    if (cleanUpRegistered == 0) TrashRegister(freeCache, &cleanUpRegistered);
    if (slots == nullptr) {
        slots = static_cast<MessageSlot*>(std::calloc(kSlotCount, sizeof(MessageSlot)));
        for (int32_t i = 0; slots != nullptr && i < kSlotCount; ++i) slots[i].owner = kNoOwner;
    }
    bool indexed = slots != nullptr;
    for (int32_t kind : kInitOrder) {
        if (!indexed || !(indexed = msgScanMessageFile(kind))) break;
    }
    if (!indexed) {
        errSetStrError(currentLanguage() == LANG_FRENCH ? "Impossible d'ouvrir le fichier de messages"
                                                        : "Cannot open message file");
        return MSG_INIT_NO_FILE;
    }
    msgGetMessage(kOutOfMemory);
    if (MessageSlot* slot = findSlot(MSG_KIND_LIBRARY, numberOf(kOutOfMemory), kNoOwner)) {
        slot->id |= MSG_PINNED;
        garbySetOutOfMemoryText(slot->text);
    }
    return 0;
}

bool msgScanMessageFile(int32_t kind) {
    if (kind == MSG_KIND_TOOL) {
        dropIndex(MSG_KIND_TOOL);
        return scanToolFile();
    }
    if (kind < 0 || kind >= kKinds || kResourceNames[kind] == nullptr) return false;
    char path[platform::kPathCapacity];
    if (!findResource(kResourceNames[kind], path, sizeof path)) {
        dropIndex(kind);
        forgetTexts(kind);
        return false;
    }
    return indexFile(kind, path, nullptr);
}

const char* msgGetMessage(MessageId message) {
    const int32_t kind = kindOf(message);
    if (slots == nullptr || kind == MSG_KIND_NONE || kind == MSG_KIND_REFERENCE || kind >= kKinds) return kEmpty;
    const int32_t number = numberOf(message);
    const int32_t owner = ownerFor(kind);
    if (MessageSlot* slot = findSlot(kind, number, owner)) {
        ++slot->uses;
        return slot->text;
    }
    if (kind == MSG_KIND_MEMORY) return kEmpty;
    const MessageFileEntry* file = kind == MSG_KIND_TOOL ? toolIndex() : &files[kind];
    if (file == nullptr) return kEmpty;
    const MessageIndexEntry* entry = findMessage(file->index, file->count, number);
    char* text = entry != nullptr ? loadText(*file, *entry) : nullptr;
    if (text == nullptr) return kEmpty;
    return store(text, (number << 8) | kind, owner);
}

char* msgGetCopyMessage(MessageId message) {
    return dumpstr(msgGetMessage(message));
}

MessageId msgAddTempMessage(const char* text) {
    return addInMemory(text, 0);
}

MessageId msgAddExtMessage(const char* text) {
    return addInMemory(text, MSG_PINNED);
}

void msgFreeMessages() {
    garbySetOutOfMemoryText(nullptr);
    for (int32_t i = 0; slots != nullptr && i < kSlotCount; ++i) {
        if (slots[i].id != 0 && kindOf(slots[i].id) != MSG_KIND_MEMORY) emptySlot(slots[i]);
    }
    for (int32_t kind = MSG_KIND_HELP; kind <= MSG_KIND_TOOL; ++kind) {
        if (kind != MSG_KIND_MEMORY) dropIndex(kind);
    }
}

int32_t getLangageCodeNumber(const char* code) {
    if (code == nullptr) return LANG_AMERICAN;
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        if (std::strcmp(kLanguages[i].code, code) == 0) return i;
    }
    return LANG_AMERICAN;
}

const char* getLangageCodeName(int32_t language) {
    return kLanguages[language >= 0 && language < kLanguageCount ? language : LANG_AMERICAN].code;
}

Msgref* msgrefLoad(const char* path) {
    char* text = path != nullptr ? ioGetFileContent(path) : nullptr;
    if (text == nullptr) return nullptr;
    const std::size_t length = std::strlen(text);
    MessageIndexEntry* index = nullptr;
    const int32_t count = indexMessageText(text, length, currentLanguage(), &index);
    if (count == 0) {
        Free(text);
        return nullptr;
    }
    // One untracked block: the record, the array of count + 1 pointers, then the texts.
    std::size_t bytes = sizeof(Msgref) + sizeof(char*) * (static_cast<std::size_t>(count) + 1);
    for (int32_t i = 0; i < count; ++i) bytes += static_cast<std::size_t>(index[i].length) + 1;
    auto* reference = static_cast<Msgref*>(std::malloc(bytes));
    if (reference != nullptr) {
        reference->count = count;
        reference->strings = reinterpret_cast<char**>(reference + 1);
        char* out = reinterpret_cast<char*>(reference->strings + count + 1);
        for (int32_t i = 0; i < count; ++i) {
            reference->strings[i] = out;
            out += decodeMessageText(text + index[i].offset, static_cast<std::size_t>(index[i].length), out) + 1;
        }
        reference->strings[count] = nullptr;
    }
    std::free(index);
    Free(text);
    return reference;
}

const char* msgrefGet(const Msgref* reference, int32_t index) {
    if (reference == nullptr || index < 0 || index >= reference->count) return kEmpty;
    return reference->strings[index];
}

void msgrefRelease(Msgref* reference) {
    std::free(reference);
}
