// The "file" handler: local files as bytes, local directories as HTML lists, other hosts through FTP.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "internal.h"

namespace vandrel {

namespace {

Document* NotFound(const char* path) {
    return ErrorDocument("<html><body><h1>File not found</h1><p>No file or directory of this name: ",
                         path != nullptr ? path : "");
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
        Free(bytes);
        return NotFound(path);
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
        return ErrorDocument("<html><body><h1>Directory unreadable</h1><p>This directory cannot be listed: ", path);
    }
    list.sort();
    char* safePath = HtmlEscape(path);
    const size_t length = strlen(path);
    const char* separator = length > 0 && path[length - 1] == '/' ? "" : "/";
    TextBuilder page;
    page.appendFormat("<html><head><title>%s</title></head><body><h1>Directory %s</h1><ul>\n", safePath, safePath);
    for (int32_t i = 0; i < list.count; ++i) {
        char* name = HtmlEscape(list.names[i]);
        page.appendFormat("<li> <a href=file:%s%s%s> %s </a>\n", safePath, separator, name, name);
        Free(name);
    }
    page.append("</ul></body></html>\n");
    list.release();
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
    const char* expanded = ExpandTilde(parts->filename);
    if (expanded == nullptr) return NotFound(parts->filename);
    char* path = DupString(expanded);
    struct stat status {};
    Document* doc = nullptr;
    if (stat(path, &status) != 0) {
        doc = NotFound(path);
    } else if (S_ISDIR(status.st_mode)) {
        doc = FileListing(path);
    } else if (S_ISREG(status.st_mode) && status.st_size < INT32_MAX - 1) {
        doc = FileRead(path, status.st_size, hostSuffixes);
    } else {
        // A pipe or a device would block the host for ever; a larger file does not fit a document.
        doc = ErrorDocument("<html><body><h1>Not a file</h1><p>Only plain files and directories are served: ", path);
    }
    Free(path);
    if (doc != nullptr) doc->cacheable = 0;
    return doc;
}

}  // namespace vandrel
