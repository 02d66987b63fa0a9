// The message file syntax: parsing entries into an index and decoding a text's escapes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dalvex {

/// Where a message's text lies in its file.
struct MessageIndexEntry {
    int32_t number;
    int32_t offset;
    int32_t length;
};

/// The index of a message file held in text (length bytes), for the language: entries sorted by number, one
/// per number, the language's own text winning over the American one that fills gaps. Returns the number of
/// entries and stores them in *index, a block from std::malloc (NULL when there is none or it cannot be made).
int32_t indexMessageText(const char* text, std::size_t length, int32_t language, MessageIndexEntry** index);

/// Decodes the escapes of a text of length bytes into out (which may be text itself: the result is never
/// longer) and adds a NUL. Returns the decoded length.
std::size_t decodeMessageText(const char* text, std::size_t length, char* out);

/// The entry of a number in an index, or NULL.
const MessageIndexEntry* findMessage(const MessageIndexEntry* index, int32_t count, int32_t number);

}  // namespace dalvex
