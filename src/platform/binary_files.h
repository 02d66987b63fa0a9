// Files read and written as bytes, by descriptor. Paths may use either separator. Nothing here allocates, so a
// caller may hold a file open across these calls without a raise losing it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dalvex/platform.h"

namespace dalvex::platform {

/// Opens an existing file for reading; -1 on failure.
DVX_FILE openForReading(const char* path);
/// Creates or empties a file for writing; -1 on failure.
DVX_FILE createForWriting(const char* path);
/// Creates or empties a file for writing and reading back; -1 on failure.
DVX_FILE createForUpdating(const char* path);
/// Opens the file of a module's resource "<type>/<name>", found without regard to case; -1 when there is none.
DVX_FILE openModuleFile(DVX_MODULE module, const char* resource);
void closeFile(DVX_FILE file);
/// Removes an existing regular file (its name matched as for reading); false when there is none, it is anything
/// else (a device, a directory, a link), or it stays.
bool removeFile(const char* path);

/// Length of a regular file; -1 for anything else.
int64_t fileLength(DVX_FILE file);
/// The file's current position; -1 when it has none.
int64_t filePosition(DVX_FILE file);
/// Sets the length: new bytes read as zeros.
bool setFileLength(DVX_FILE file, int64_t length);

/// Reads up to `count` bytes at an offset; the bytes read (fewer at the end of the file), -1 on error.
int64_t readAt(DVX_FILE file, int64_t offset, void* bytes, size_t count);
/// Writes all `count` bytes at the file's position; false on any short or failed write.
bool writeAll(DVX_FILE file, const void* bytes, size_t count);
/// Writes all `count` bytes at an offset, leaving the position alone.
bool writeAt(DVX_FILE file, int64_t offset, const void* bytes, size_t count);

}  // namespace dalvex::platform
