/* vandrel: documents fetched by URL (HTTP 1.0, FTP, local files) and kept in a disk cache. Every record and string
 * handed to the host comes from DALVEX's tracked allocator and is freed with the matching destroy function (or with
 * the rest of a failed command's blocks). */
#ifndef VANDREL_H
#define VANDREL_H

#include "dalvex/export.h"

/** Marks a function or variable of libvandrel's plain C interface. */
#ifdef VANDREL_BUILDING
#define VANDREL_API __attribute__((visibility("default")))
#else
#define VANDREL_API
#endif

DALVEX_BEGIN_DECLS

/** A parsed URL. Every string is owned by the record; NULL when absent. */
typedef struct URLParts {
    char* protocol;         /**< text before the first colon, case kept ("http") */
    char* hostname;         /**< host without user, password and port; "" for "file:///x" */
    uint32_t port;          /**< 0: the protocol's default port */
    char* filename;         /**< the path; never NULL after ParseURL or DupURLParts ("/" by default) */
    char* anchor;           /**< text after "#" */
    char* method;           /**< "GET" or "POST" (any case) for a form submission; set by the host */
    char** attributeNames;  /**< attributeCount form field names */
    char** attributeValues; /**< attributeCount form field values; an entry may be NULL */
    int32_t attributeCount; /**< 0: no form */
    char* dataType;         /**< content type of a POST body; NULL: "application/x-www-form-urlencoded" */
    char* authType;         /**< authorisation scheme to send ("Basic"); set by the host after a 401 */
    char* username;
    char* password;
} URLParts;

/** One header line of a reply or of a cache file. */
typedef struct HeaderField {
    char* name;
    char* value;
    int32_t used; /**< set once FindHeaderValue answered it with its once flag */
    struct HeaderField* next;
} HeaderField;

/** What a fetch gave. */
typedef int32_t DocumentStatus;
#define DOCUMENT_OK 0
#define DOCUMENT_AUTHORIZATION_REQUIRED 1 /**< HTTP 401 */
#define DOCUMENT_ERROR 2
#define DOCUMENT_REDIRECT 3
#define DOCUMENT_NOTHING 4 /**< HTTP 204 or 304, or a "pragma: nothing" line */

/** A fetched document. Owns every string and buffer; NULL when absent. */
typedef struct Document {
    URLParts* urlParts;    /**< the URL the document was fetched for (set on LoadDocument's error pages too) */
    char* data;            /**< length bytes, then a zero byte that is not counted */
    uint32_t length;       /**< 0 when data is NULL */
    char* contentType;     /**< "text/html" ... */
    char* secondData;      /**< a second part the host may attach before WriteCache; restored by ReadCache */
    int32_t secondLength;  /**< bytes of secondData */
    char* secondType;      /**< content type of the second part */
    int32_t fromCache;     /**< 1 when read from the disk cache */
    int32_t cacheable;     /**< 0 when the document must not be stored in the cache */
    DocumentStatus status; /**< DOCUMENT_OK ... DOCUMENT_NOTHING */
    char* authRealm;       /**< realm of a "www-authenticate" line, quotes kept */
    char* authScheme;      /**< first word of that line */
    HeaderField* headers;  /**< header lines, the last one read first */
} Document;

/** A file-name suffix and the content type it gives. The host may pass a list of them to LoadDocument; it is
 *  searched before the built-in table. */
typedef struct SuffixTypeEntry {
    char* contentType;
    char* suffix;
    struct SuffixTypeEntry* next;
} SuffixTypeEntry;

/** A new URL record with every field NULL or 0. Freed with DestroyURLParts. */
VANDREL_API URLParts* CreateURLParts(void);
/** Parses a URL text into a new record (never NULL; a NULL text gives a record whose only field is filename "/").
 *  A query or an anchor straight after the host ("http://h:80?q=1") is read into the path ("/?q=1"). Freed with
 *  DestroyURLParts. */
VANDREL_API URLParts* ParseURL(const char* text);
/** The URL text of a record, the anchor included when withAnchor is non-zero; user name and password are left
 *  out. A new string freed with Free. */
VANDREL_API char* MakeURL(const URLParts* parts, int32_t withAnchor);
/** Deep copy of a record (filename "/" when the source has none). Freed with DestroyURLParts. */
VANDREL_API URLParts* DupURLParts(const URLParts* parts);
/** Frees a record, its strings and its attribute arrays. NULL does nothing. */
VANDREL_API void DestroyURLParts(URLParts* parts);

/** Fetches the document of a URL: through a proxy chosen from the environment ("http_proxy" and its kin, else
 *  "all_proxy"; a value without a scheme is the host[:port] of an HTTP proxy, an empty one is unset; "no_proxy"
 *  lists host-name ends, separated by commas), else by the protocol's handler (http, ftp, file), following
 *  redirects (a relative Location is read against the request's URL; each target is served from the cache when
 *  reload is 0). A GET whose proxy gives nothing goes direct; a POST is never sent twice (it gets an error page).
 *  parts is read, not kept; extra has no effect; hostSuffixes may be NULL. Returns a document freed with
 *  DestroyDocument: status DOCUMENT_ERROR with an HTML message that says what happened for a refused request, a
 *  reply cut short or that is no HTTP reply, a header or FTP reply line over 8192 bytes, an FTP size not met, a
 *  document larger than 2147483645 bytes, or the idle time-out (no byte for FETCH_TIMEOUT_VARIABLE seconds); or
 *  NULL for an unknown protocol, a failed connection or an abort. A DOCUMENT_AUTHORIZATION_REQUIRED or
 *  DOCUMENT_NOTHING answer without a body has data "" (length 0). */
VANDREL_API Document* LoadDocument(const URLParts* parts, int32_t extra, const SuffixTypeEntry* hostSuffixes,
                                   int32_t reload);
/** Frees a document with everything it owns. NULL does nothing. */
VANDREL_API void DestroyDocument(Document* doc);

/** Starts the network layer. Returns 1 when sockets can be used, else 0 (every later connection then fails). */
VANDREL_API int32_t winInitQuorlix(void);
/** Stops the network layer; nothing when it was not started. */
VANDREL_API void winCloseQuorlix(void);
/** Closes every connection and file that a fetch left open (after the host recovered from a raise). */
VANDREL_API void net_close_opened(void);

/** Sets up the disk cache: the default directory (a leading "~/" is the home directory) with its size limit in
 *  bytes (0: none), maximum age in seconds (0: none) and clean-up flag (non-zero: CleanCache deletes its files);
 *  ignoreExpires non-zero ignores expiry times; configFile (or NULL) names more directories, one per line
 *  "directory host-pattern size-limit max-age remove-flag". Known cache files are scanned; expired ones are
 *  deleted. A directory that cannot be used leaves the cache off. */
VANDREL_API void InitCache(const char* directory, int32_t sizeLimit, int32_t maxAge, int32_t removeOnClean,
                           int32_t ignoreExpires, const char* configFile);
/** 1 when a valid cache file exists for the URL, else 0 (an expired file is deleted; a file this cache's index does
 *  not own, written by another process or left from another set-up, is not served and not deleted). */
VANDREL_API int32_t IsCached(const URLParts* parts);
/** The cached document of a URL (fromCache 1, status DOCUMENT_OK), freed with DestroyDocument; NULL when there is
 *  none, when the request carries form attributes or when the file is damaged or no longer the length it was
 *  written with (it is then deleted). */
VANDREL_API Document* ReadCache(const URLParts* parts);
/** Stores a fetched document in the cache when it may be (cacheable, status DOCUMENT_OK, with a host; a reply
 *  with "Cache-Control: no-store" is not cacheable), evicting the least recently written files to stay within the
 *  size limit. Set-Cookie lines are not written. A document larger than the limit is not stored and evicts
 *  nothing; a failed write stores nothing. */
VANDREL_API void WriteCache(const Document* doc);
/** Drops the cache bookkeeping (deleting the files of directories with the clean-up flag); InitCache may run
 *  again afterwards. */
VANDREL_API void CleanCache(void);

/** The environment value, read through quorlix_getenv like the proxies, that sets the idle time-out of a fetch:
 *  a whole number of seconds without a byte sent or received after which the fetch ends with an error page
 *  (default 60; 0: no time-out, only quorlix_abort ends a wait; a value above 86400 or any other text: the
 *  default). */
#define FETCH_TIMEOUT_VARIABLE "fetch_timeout"

/** The host's environment: the value of a variable, or NULL when it is unset (read at once, not kept). A NULL hook
 *  leaves every variable unset. */
extern VANDREL_API const char* (*quorlix_getenv)(const char* name);
/** Polled after every wait of at most one second: a non-zero low byte of the result abandons the transfer. */
extern VANDREL_API int32_t (*quorlix_abort)(void);
/** Starts a progress display at the start of a body transfer: (0, 1, expected total bytes, 0). */
extern VANDREL_API void (*quorlix_InitWait)(int32_t title, int32_t mode, int32_t total, int32_t flag);
/** Advances the progress display to the bytes received so far. */
extern VANDREL_API void (*quorlix_DoWait)(int32_t received);
/** Ends the progress display. */
extern VANDREL_API void (*quorlix_CloseWait)(void);

DALVEX_END_DECLS

#endif
