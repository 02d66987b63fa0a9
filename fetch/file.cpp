// The "file" handler: local files as bytes, local directories as HTML lists, other hosts through FTP.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "internal.h"

namespace vandrel {

namespace {

// The error page for a path that cannot be served, saying why from the system's error number.
Document* Unreadable(const char* path, int error) {
    const char* heading = "<html><body><h1>File not found</h1><p>No file or directory of this name: ";
    if (error == EACCES || error == EPERM) {
        heading = "<html><body><h1>Permission denied</h1><p>This file or directory may not be read: ";
    } else if (error == ENAMETOOLONG) {
        heading = "<html><body><h1>Path too long</h1><p>The system takes no path this long: ";
    } else if (error == ELOOP) {
        heading = "<html><body><h1>Too many links</h1><p>The path goes through a loop of symbolic links: ";
    } else if (error != ENOENT && error != ENOTDIR) {
        heading = "<html><body><h1>File unreadable</h1><p>The system could not read this file: ";
    }
    return ErrorDocument(heading, path != nullptr ? path : "");
}

bool IsThisMachine(const char* host) {
    if (EqualNoCase(host, "localhost")) return true;
    char own[256] = {};
    if (gethostname(own, sizeof own - 1) == 0 && EqualNoCase(host, own)) return true;
    return EqualNoCase(host, NetLocalHostName());
}

// Reads exactly `size` bytes. The buffer is made before the file is opened, so that nothing can raise while the
// file is open.
Document* FileRead(const char* path, int64_t size, const SuffixTypeEntry* hostSuffixes) {
    char* bytes = static_cast<char*>(Alloc(1, static_cast<int32_t>(size + 1)));
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        Free(bytes);
        return Unreadable(path, error);
    }
    int64_t got = 0;
    while (got < size) {
        const ssize_t result = read(fd, bytes + got, static_cast<size_t>(size - got));
        if (result <= 0) break;
        got += result;
    }
    close(fd);
    if (got < size) {
        Free(bytes);
        return nullptr;
    }
    bytes[size] = 0;
    const char* type = ContentTypeForName(hostSuffixes, path);
    return CreateDocument(bytes, size, type != nullptr ? type : "text/plain", false, 0);
}

Document* FileListing(const char* path) {
    NameList list;
    const bool listed =
        ListDirectory(path, [&](const char* name) { list.add(name, static_cast<int64_t>(strlen(name))); });
    if (!listed || list.count == 0) {
        list.release();
        if (!listed && errno == EACCES) return Unreadable(path, EACCES);
        return ErrorDocument("<html><body><h1>Directory unreadable</h1><p>This directory cannot be listed: ", path);
    }
    list.sort();
    char* safePath = HtmlEscape(path);
    // The links are quoted and escaped as URL paths, so that a name can neither add to the markup nor read back as
    // another name (a space, a "#" or a "%" in it).
    char* linkPath = PercentEscape(path);
    const size_t length = strlen(path);
    const char* separator = length > 0 && path[length - 1] == '/' ? "" : "/";
    TextBuilder page;
    page.appendFormat("<html><head><title>%s</title></head><body><h1>Directory %s</h1><ul>\n", safePath, safePath);
    for (int32_t i = 0; i < list.count; ++i) {
        char* link = PercentEscape(list.names[i]);
        char* name = HtmlEscape(list.names[i]);
        page.appendFormat("<li> <a href=\"file:%s%s%s\"> %s </a>\n", linkPath, separator, link, name);
        Free(link);
        Free(name);
    }
    page.append("</ul></body></html>\n");
    list.release();
    Free(linkPath);
    Free(safePath);
    const int64_t pageLength = page.length;
    return CreateDocument(page.take(), pageLength, "text/html", false, 0);
}

}  // namespace

Document* FileFetch(const URLParts* parts, const SuffixTypeEntry* hostSuffixes) {
    // file:///x has an empty host name: this machine, like no host at all.
    const char* host = parts->hostname != nullptr && parts->hostname[0] != 0 ? parts->hostname : "localhost";
    if (!IsThisMachine(host)) {
        if (NetLocalHostName() == nullptr) return nullptr;
        return FtpFetch(parts, hostSuffixes);
    }
    // The path of a URL carries its own escapes ("my%20file.txt"). Only a home path goes through the expansion and its
    // buffer; any other path is used as it stands, however long.
    char* decoded = PercentDecode(parts->filename);
    const bool home = decoded[0] == '~' || (decoded[0] == '/' && decoded[1] == '~');
    const char* expanded = home ? ExpandTilde(decoded) : decoded;
    if (expanded == nullptr) {
        Document* doc = ErrorDocument(
            "<html><body><h1>File not found</h1><p>A home path needs the home directory (\"HOME\") and a path of at "
            "most 512 characters: ",
            decoded);
        Free(decoded);
        return doc;
    }
    char* path = DupString(expanded);
    Free(decoded);
    struct stat status {};
    Document* doc = nullptr;
    if (stat(path, &status) != 0) {
        doc = Unreadable(path, errno);
    } else if (S_ISDIR(status.st_mode)) {
        doc = FileListing(path);
    } else if (S_ISREG(status.st_mode) && status.st_size <= kLargestDocument) {
        doc = FileRead(path, status.st_size, hostSuffixes);
    } else if (S_ISREG(status.st_mode)) {
        char* what = Format(
            "<html><body><h1>File too large</h1><p>The file is %lld bytes, more than 2147483645, the most a document "
            "holds: ",
            static_cast<long long>(status.st_size));
        doc = ErrorDocument(what, path);
        Free(what);
    } else {
        // A pipe or a device would block the host for ever.
        doc = ErrorDocument("<html><body><h1>Not a file</h1><p>Only plain files and directories are served: ", path);
    }
    Free(path);
    if (doc != nullptr) doc->cacheable = 0;
    return doc;
}

}  // namespace vandrel
