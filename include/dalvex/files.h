/* Files and directories. The libraries work relative to the process's current directory, which they set to the
 * installation directory QUELPATH or one of its subdirectories. Paths take either separator; a path that begins
 * with a backslash (or a drive letter and a separator) starts at the installation directory, the root of "the
 * installation's drive". Also: file names and types, small file readers, the catalogue list "CAT.LIS", the
 * preferences files and unique object names. A call that allocates raises when memory runs out (see
 * dalvex/memory.h); every other failure is answered as its declaration says. */
#ifndef DALVEX_FILES_H
#define DALVEX_FILES_H

#include <stdio.h>

#include "dalvex/types.h"

DALVEX_BEGIN_DECLS

/* ---------------------------------------------------------------- directories */

/** Changes to QUELPATH. 0 on success, -1 on failure. */
DALVEX_API int32_t dirRestoreZorviWD(void);
/* The next five change to QUELPATH, then to one of its subdirectories (the name found without regard to case).
 * Each answers 0 on success; -1 at the first change that fails, the directory then being left where it was or at
 * QUELPATH. */
/** Changes to QUELPATH's "PLUGINS" subdirectory. 0 on success, -1 on failure. */
DALVEX_API int32_t dirRestorePlugInsWD(void);
/** Changes to QUELPATH's "MACROS" subdirectory. 0 on success, -1 on failure. */
DALVEX_API int32_t dirRestoreMacrosWD(void);
/** Changes to QUELPATH's "RSRC" subdirectory (the resources). 0 on success, -1 on failure. */
DALVEX_API int32_t dirRestoreRsrcWD(void);
/** Changes to QUELPATH's "help" subdirectory. 0 on success, -1 on failure. */
DALVEX_API int32_t dirRestoreHelpWD(void);
/** Changes to QUELPATH's "TUTORIAL" subdirectory. 0 on success, -1 on failure. */
DALVEX_API int32_t dirRestoreTutorialWD(void);
/** Changes to the preferences record's currentDirectory. 0 on success, -1 on failure or without gPrefsPtr. */
DALVEX_API int32_t dirRestoreCurrentWD(void);
/** Changes to the catalogue directory of gWindow. Nothing when its notEntered flag is set. When the directory
 *  cannot be entered, its path is replaced by an untracked copy of QUELPATH and the current directory stays.
 *  0 only when the catalogue directory was entered; non-zero otherwise (also without a window or record). */
DALVEX_API int32_t dirRestoreCatalogWD(void);

/* ---------------------------------------------------------------- names and types */

/** Codes of file extensions, compared without regard to case. 0: not listed. Code 19 has no extension. */
typedef enum FILE_TYPE {
    FILETYPE_NONE = 0,
    FILETYPE_X = 1,     /**< ".x" */
    FILETYPE_XSH = 2,   /**< ".xsh" */
    FILETYPE_2D = 3,    /**< ".2D" */
    FILETYPE_DXF = 4,   /**< ".dxf" */
    FILETYPE_F = 5,     /**< ".f" */
    FILETYPE_TCL = 6,   /**< ".tcl" */
    FILETYPE_LIST = 7,  /**< ".list" */
    FILETYPE_DB = 8,    /**< ".db" */
    FILETYPE_3DGF = 9,  /**< ".3dgf" */
    FILETYPE_PICT = 10, /**< ".pict" */
    FILETYPE_AI = 11,   /**< ".ai" */
    FILETYPE_EPS = 12,  /**< ".eps" */
    FILETYPE_RD3 = 13,  /**< ".rd3" */
    FILETYPE_RIB = 14,  /**< ".rib" */
    FILETYPE_FACT = 15, /**< ".fact" */
    FILETYPE_XTCL = 16, /**< ".xtcl" */
    FILETYPE_IGS = 17,  /**< ".igs" */
    FILETYPE_STL = 18,  /**< ".stl" */
    FILETYPE_DB2 = 19,  /**< no extension of its own */
    FILETYPE_XX = 20,   /**< ".xx" */
    FILETYPE_TDS = 21,  /**< ".tds" */
    FILETYPE_HPL = 22,  /**< ".hpl" */
    FILETYPE_K3D = 23,  /**< ".k3D" */
    FILETYPE_B3D = 24,  /**< ".b3d" */
    FILETYPE_DLL = 25,  /**< ".dll" */
    FILETYPE_MOV = 26,  /**< ".mov" */
    FILETYPE_MV = 27    /**< ".mv" */
} FILE_TYPE;

/** Splits a name at the last "." after the last "/" (a dot that is the name's first or last character does not
 *  count): base receives the name without the extension, extension the part from the dot on (empty when none).
 *  Each output needs room for the whole name. Returns the FILE_TYPE of the extension. */
DALVEX_API int32_t Get_extension(const char* name, char* base, char* extension);
/** The FILE_TYPE of an extension such as ".tcl"; 0 when not listed or NULL. */
DALVEX_API int32_t ioExtToFiletype(const char* extension);
/** A tracked copy of the name rebuilt from its base and extension (the name itself). Freed with Free. */
DALVEX_API char* ReductFileName(const char* name);
/** True when the path begins with the directory (exact bytes) and the rest, after one optional "/", holds no
 *  further "/". */
DALVEX_API bool ioHasPath(const char* path, const char* directory);
/** Copies the part after the last "/" into out. Without any "/", the whole path when it is shorter than 20
 *  characters, else an empty result and 0. Returns the copied length + 1. */
DALVEX_API int32_t ioGetFileFromPath(const char* path, char* out);
/** Copies the part up to and including the last "/" into out; empty when there is none. Returns the copied
 *  length + 1, 0 when empty. */
DALVEX_API int32_t ioGetPathFromFile(const char* path, char* out);
/** Copies the part up to and including the next-to-last "/" into out. Empty and 0 with fewer than two "/";
 *  else the copied length + 1. */
DALVEX_API int32_t ioGetPreviousDirectory(const char* path, char* out);
/** The path with "\" turned into "/", in a buffer shared with UnixPath2MsDOSPath and valid until the next
 *  conversion; cut to 255 characters. NULL gives NULL. */
DALVEX_API char* MsDOSPath2UnixPath(const char* path);
/** The path with "/" turned into "\", in the shared buffer; cut to 255 characters. NULL gives NULL. */
DALVEX_API char* UnixPath2MsDOSPath(const char* path);

/* ---------------------------------------------------------------- files */

/** Whether the file opens for reading. */
DALVEX_API bool ioFileExist(const char* path);
/** Size of the file in bytes; 0 when it cannot be opened (or holds 2 GiB or more). */
DALVEX_API int32_t ioGetFileSize(const char* path);
/** The whole file in a new tracked block with a NUL added (freed with Free); NULL when it cannot be read. Raises
 *  when memory runs out. */
DALVEX_API char* ioGetFileContent(const char* path);

/** Capacity a caller gives ioScanLine: a line of up to 512 characters and its NUL. */
#define IO_LINE_CAPACITY 513

/** Reads the next line of an open file into buffer (IO_LINE_CAPACITY bytes) without its end: a line feed, a
 *  carriage return, or both in that order. A line longer than 512 characters comes in pieces of 512. The last
 *  line is delivered even without a line end. Returns a positive value (the file position after the last read)
 *  when a line was delivered, 0 at the end of the file. Reads ahead in blocks of 2048 bytes, a block for each of
 *  up to 8 files read in turn (a ninth takes the block of the one read least recently, which then restarts from
 *  its file's position); mixing other reads or seeks on the same file is detected by its position. */
DALVEX_API int32_t ioScanLine(FILE* file, char* buffer);

/** Called for each regular file: its name, the caller's value and the FILE_TYPE of its extension. */
typedef void (*DirectoryFileCallback)(const char* name, void* user, int32_t type);
/** Called for each subdirectory: its name and the caller's value. */
typedef void (*DirectoryCallback)(const char* name, void* user);
/** Calls fn for each regular file of the current directory in listing order. 1 when the directory was listed,
 *  0 when it cannot be. */
DALVEX_API int32_t GetDirectoryContent(DirectoryFileCallback fn, void* user);
/** Calls fn for each subdirectory of the current directory ("." and ".." left out) in listing order. 1 when
 *  the directory was listed, 0 when it cannot be. */
DALVEX_API int32_t GetDirectorySubDirectory(DirectoryCallback fn, void* user);

/* ---------------------------------------------------------------- catalogue lists */

/** Kinds of line of a catalogue list. */
typedef enum CATLIST_KIND {
    CATLIST_EMPTY = 0, /**< empty line */
    CATLIST_NAME = 1,  /**< plain name */
    CATLIST_AT = 2,    /**< name given after "@" */
    CATLIST_URL = 3    /**< address given after "@": "http://..." */
} CATLIST_KIND;

/** One line of a catalogue list. */
typedef struct CatListEntry {
    int32_t kind;   /**< CATLIST_KIND */
    char name[256]; /**< NUL-terminated, at most 255 characters (longer lines are cut) */
} CatListEntry;

/** Reads "CAT.LIS" of the current directory with memGetCatListContent: the entries in one tracked block, freed
 *  by the caller with Free. NULL (and count 0) when the file is absent, empty or not a catalogue list. */
DALVEX_API CatListEntry* ioGetCatListContent(int32_t* count);
/** Parses a catalogue list of length bytes: the legacy layout (first line begins with ";", each later line a name
 *  to which ".x" is added) or the versioned one ("#CATLIS", then "#VERS " and a version of at most 1). Returns
 *  the entries in one tracked block (freed with Free) and their number in *count; NULL and 0 for any other text
 *  or a list without entries. */
DALVEX_API CatListEntry* memGetCatListContent(const char* text, int32_t length, int32_t* count);

/* ---------------------------------------------------------------- preferences files */

/** Fills a record from the preferences file "\name" (in the installation directory): fills it from the file
 *  when its size is exactly size bytes; otherwise calls defaults(record) (NULL: the record is zeroed) and writes
 *  the record as the new file. Changes the current directory to QUELPATH. True when the record came from the
 *  file. */
DALVEX_API bool ioGetPrefsFile(const char* name, int32_t size, void* record, void (*defaults)(void* record));
/** Writes size bytes of the record to the preferences file "\name". False when it cannot be written. */
DALVEX_API bool ioSavePrefsFile(const char* name, int32_t size, const void* record);
/** The whole preferences file "\name" in a new tracked block with a NUL added (freed with Free); NULL when it
 *  cannot be read. */
DALVEX_API void* ioLoadPrefsFile(const char* name);

/* ---------------------------------------------------------------- object names */

/** A name for the object that differs from the names in the NULL-terminated array: the object's name (when empty,
 *  the text of message 4099 for a curve, 4611 for other objects), followed by "#" and a counter when two or more
 *  objects of the array carry it. At most 22 characters: the base is shortened to keep the suffix. The result is
 *  a buffer of the library, valid until the next call. */
DALVEX_API const char* ioGetUniqueName(GEN3D* const* objects, const GEN3D* object);

DALVEX_END_DECLS

#endif
