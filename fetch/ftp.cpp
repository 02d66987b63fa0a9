// The FTP handler: anonymous login, passive mode, binary transfers, and name lists shown as HTML.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace vandrel {

namespace {

constexpr int32_t kLineSize = 512;
constexpr int kNoReply = 999;

int LeadingNumber(const char* line) {
    int code = 0;
    for (int i = 0; i < 3 && isdigit(static_cast<unsigned char>(line[i])); ++i) code = code * 10 + (line[i] - '0');
    return code;
}

// Sends a command (when not NULL) and reads its reply: the code, or 999 when nothing could be sent or read. A
// multi-line reply ("123-" ...) ends only at a line that starts with its code and a space, so that free text
// inside it cannot end it early. `replyText` (when asked) receives a tracked copy of the reply.
int FtpReply(int socket, const char* command, char** replyText) {
    if (replyText != nullptr) *replyText = nullptr;
    if (command != nullptr && NetWriteAll(socket, command, static_cast<int64_t>(strlen(command))) != 0) {
        if (replyText != nullptr) *replyText = DupString("");
        return kNoReply;
    }
    TextBuilder text;
    text.append("", 0);
    char line[kLineSize];
    int code = kNoReply;
    if (NetReadLine(socket, line, kLineSize) == 0) {
        text.append(line);
        code = LeadingNumber(line);
        if (strlen(line) >= 4 && line[3] == '-') {
            char expected[5] = {line[0], line[1], line[2], ' ', 0};
            for (;;) {
                if (NetReadLine(socket, line, kLineSize) != 0) {
                    code = kNoReply;
                    break;
                }
                text.append(line);
                if (strncmp(line, expected, 4) == 0) break;
            }
        }
    }
    if (replyText != nullptr) {
        *replyText = text.take();
    } else {
        Free(text.text);
    }
    return code;
}

// Runs one command of the login sequence; false (with the reply kept) when it was refused or got no reply.
bool Command(int socket, const char* command, char** lastReply, int* code = nullptr) {
    Free(*lastReply);
    const int answer = FtpReply(socket, command, lastReply);
    if (code != nullptr) *code = answer;
    return answer < 400;
}

Document* Refusal(const char* reply) {
    return ErrorDocument("<html><body><h1>FTP request refused</h1><p>The server answered:</p><pre>",
                         reply != nullptr ? reply : "");
}

// The data port from a 227 reply; false unless it holds six numbers of 0 to 255.
bool PassivePort(const char* reply, uint32_t* port) {
    int code = 0, n[6] = {};
    if (sscanf(reply, "%d %*[^(] (%d,%d,%d,%d,%d,%d)", &code, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5]) != 7 ||
        code != 227) {
        return false;
    }
    for (int value : n) {
        if (value < 0 || value > 255) return false;
    }
    *port = static_cast<uint32_t>(n[4] * 256 + n[5]);
    return true;
}

char* FtpListing(int dataSocket, const char* host, uint32_t port, const char* path) {
    NameList list;
    char line[kLineSize];
    int result = 0;
    // Each name is cut at its first white space, the line end included.
    while ((result = NetReadLine(dataSocket, line, kLineSize)) == 0) {
        list.add(line, static_cast<int64_t>(strcspn(line, " \t\r\n\v\f")));
    }
    // A failed or abandoned transfer gives no half listing.
    if (result < 0 || list.count == 0) {
        list.release();
        return nullptr;
    }
    list.sort();
    char* safeHost = HtmlEscape(host);
    char* safePath = HtmlEscape(path);
    const char* linkPath = strlen(path) == 1 ? "" : safePath;
    TextBuilder page;
    page.appendFormat("<html><head><title>%s on %s</title></head><body><h1>Directory %s</h1><ul>\n", safePath, safeHost,
                      safePath);
    for (int32_t i = 0; i < list.count; ++i) {
        char* name = HtmlEscape(list.names[i]);
        page.appendFormat("<li> <a href=ftp://%s:%u%s/%s> %s </a>\n", safeHost, port, linkPath, name, name);
        Free(name);
    }
    page.append("</ul></body></html>\n");
    Free(safeHost);
    Free(safePath);
    list.release();
    return page.take();
}

char* PasswordCommand() {
    const char* email = GetEnv("EMAIL");
    if (email != nullptr) return HasLineBreak(email) ? nullptr : Format("PASS -%s\r\n", email);
    const char* user = GetEnv("USER");
    if (user != nullptr && HasLineBreak(user)) return nullptr;
    const char* host = NetLocalHostName();
    if (host == nullptr) return nullptr;
    return Format("PASS -%s@%s\r\n", user != nullptr ? user : "nobody", host);
}

struct Session {
    int control = -1;
    int data = -1;
    char* reply = nullptr;
    void close() {
        NetClose(data);
        NetClose(control);
        data = control = -1;
    }
    Document* refuse() {
        close();
        Document* doc = Refusal(reply);
        Free(reply);
        reply = nullptr;
        return doc;
    }
    Document* fail() {
        close();
        Free(reply);
        reply = nullptr;
        return nullptr;
    }
};

// Logs in and opens the data connection; NULL with the session ready, or the answer to give.
Document* Open(Session& session, const URLParts* parts, bool* failed) {
    *failed = false;
    // Made first: a password that cannot be sent stops the fetch before anything goes out.
    char* password = PasswordCommand();
    const char* host = parts->hostname != nullptr && parts->hostname[0] != 0 ? parts->hostname : "ftp";
    session.control = password != nullptr ? NetConnect(host, parts->port != 0 ? parts->port : 21) : -1;
    if (session.control < 0) {
        Free(password);
        *failed = true;
        return nullptr;
    }
    if (!Command(session.control, nullptr, &session.reply) ||
        !Command(session.control, "USER anonymous\r\n", &session.reply)) {
        Free(password);
        return session.refuse();
    }
    const bool accepted = Command(session.control, password, &session.reply);
    Free(password);
    if (!accepted) return session.refuse();
    if (!Command(session.control, "TYPE I\r\n", &session.reply)) return session.refuse();
    if (!Command(session.control, "PASV\r\n", &session.reply)) return session.refuse();
    uint32_t port = 0;
    if (!PassivePort(session.reply, &port)) {
        Free(session.reply);
        session.reply = nullptr;
        return session.refuse();
    }
    // The data connection goes to the server we are talking to, whatever address the reply names.
    const char* address = NetPeerAddress(session.control);
    session.data = address != nullptr ? NetConnect(address, port) : -1;
    if (session.data < 0) {
        *failed = true;
        return session.fail();
    }
    return nullptr;
}

}  // namespace

Document* FtpFetch(const URLParts* parts, const SuffixTypeEntry* hostSuffixes) {
    const char* path = parts->filename != nullptr ? parts->filename : "/";
    // A line break in the path would end the command and start another.
    if (HasLineBreak(path)) return nullptr;
    Session session;
    bool failed = false;
    if (Document* answer = Open(session, parts, &failed)) return answer;
    if (failed) return nullptr;
    char* command = Format("SIZE %s\r\n", path);
    int code = 0;
    Command(session.control, command, &session.reply, &code);
    Free(command);
    if (code == kNoReply) return session.refuse();
    int sizeCode = 0, size = 0;
    if (sscanf(session.reply, "%d %d", &sizeCode, &size) != 2 || sizeCode != 213 || size < 0) size = 0;
    command = Format("RETR %s\r\n", path);
    Command(session.control, command, &session.reply, &code);
    Free(command);
    if (code == kNoReply) return session.refuse();
    char* body = nullptr;
    int64_t length = 0;
    const char* type = nullptr;
    if (code < 400) {
        bool readFailed = false;
        body = NetReadAll(session.data, &length, size, size, &readFailed, size);
        // Without a size, only the server's closing reply tells a complete transfer from a broken one.
        if (body != nullptr && size == 0) {
            NetClose(session.data);
            session.data = -1;
            if (!Command(session.control, nullptr, &session.reply)) {
                Free(body);
                body = nullptr;
            }
        }
        if (body == nullptr || length < size) {
            Free(body);
            return session.fail();
        }
        type = ContentTypeForName(hostSuffixes, path);
        if (type == nullptr) type = "text/plain";
    } else {
        command = Format("CWD %s\r\n", path);
        const bool entered = Command(session.control, command, &session.reply);
        Free(command);
        if (!entered || !Command(session.control, "NLST\r\n", &session.reply)) return session.refuse();
        const char* host = parts->hostname != nullptr && parts->hostname[0] != 0 ? parts->hostname : "ftp";
        body = FtpListing(session.data, host, parts->port != 0 ? parts->port : 21, path);
        // As for a file without a size: the closing reply tells a whole list from one cut short.
        if (body != nullptr && !Command(session.control, nullptr, &session.reply)) {
            Free(body);
            body = nullptr;
        }
        if (body == nullptr) return session.fail();
        length = static_cast<int64_t>(strlen(body));
        type = "text/html";
    }
    session.close();
    Free(session.reply);
    return CreateDocument(body, length, type, false, 1);
}

}  // namespace vandrel
