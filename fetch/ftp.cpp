// The FTP handler: login (anonymous, or the user and password of the URL), passive mode, binary transfers, and name
// lists shown as HTML.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace vandrel {

namespace {

constexpr int32_t kLineSize = kLongestLine + 1;  // and the zero byte
constexpr int kNoReply = 999;
// A reply of more lines or bytes than a server has reason to send is refused, with this code.
constexpr int kReplyTooLong = 1000;
constexpr int64_t kLongestReply = 64 * 1024;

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
    int read = NetReadLine(socket, line, kLineSize);
    if (read == kLineRead) {
        text.append(line);
        code = LeadingNumber(line);
        if (strlen(line) >= 4 && line[3] == '-') {
            char expected[5] = {line[0], line[1], line[2], ' ', 0};
            for (;;) {
                read = NetReadLine(socket, line, kLineSize);
                if (read != kLineRead) break;
                text.append(line);
                if (text.length > kLongestReply) {
                    read = kLineTooLong;
                    break;
                }
                if (strncmp(line, expected, 4) == 0) break;
            }
            if (read != kLineRead) code = kNoReply;
        }
    }
    if (read == kLineTooLong) code = kReplyTooLong;
    if (replyText != nullptr) {
        *replyText = text.take();
    } else {
        Free(text.text);
    }
    return code;
}

Document* Refusal(const char* reply) {
    return ErrorDocument("<html><body><h1>FTP request refused</h1><p>The server answered:</p><pre>",
                         reply != nullptr ? reply : "");
}

Document* ServerError(const char* what) {
    return ErrorDocument("<html><body><h1>FTP transfer failed</h1><p>", what);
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
    while ((result = NetReadLine(dataSocket, line, kLineSize)) == kLineRead) {
        list.add(line, static_cast<int64_t>(strcspn(line, " \t\r\n\v\f")));
    }
    // A failed or abandoned transfer gives no half listing.
    if (result != kLineEnd || list.count == 0) {
        list.release();
        return nullptr;
    }
    list.sort();
    // The links are quoted, and a name is escaped as a URL path: a name with a quote, a space or a "#" stays one
    // name that reads back as itself.
    char* safeHost = AttributeEscape(host);
    char* safePath = AttributeEscape(path);
    const char* linkPath = strlen(path) == 1 ? "" : safePath;
    char* shownPath = PercentDecode(path);
    char* heading = HtmlEscape(shownPath);
    TextBuilder page;
    page.appendFormat("<html><head><title>%s on %s</title></head><body><h1>Directory %s</h1><ul>\n", heading, safeHost,
                      heading);
    for (int32_t i = 0; i < list.count; ++i) {
        char* link = PercentEscape(list.names[i]);
        char* name = HtmlEscape(list.names[i]);
        page.appendFormat("<li> <a href=\"ftp://%s:%u%s/%s\"> %s </a>\n", safeHost, port, linkPath, link, name);
        Free(link);
        Free(name);
    }
    page.append("</ul></body></html>\n");
    Free(heading);
    Free(shownPath);
    Free(safeHost);
    Free(safePath);
    list.release();
    return page.take();
}

char* AnonymousPassword() {
    const char* email = GetEnv("EMAIL");
    if (email != nullptr) return HasLineBreak(email) ? nullptr : Format("PASS -%s\r\n", email);
    const char* user = GetEnv("USER");
    if (user != nullptr && HasLineBreak(user)) return nullptr;
    const char* host = NetLocalHostName();
    if (host == nullptr) return nullptr;
    return Format("PASS -%s@%s\r\n", user != nullptr ? user : "nobody", host);
}

// The login commands: the user and password of the URL (percent-escapes decoded), else the anonymous login. False
// when a command could not be made (a line break would end it and start another).
bool LoginCommands(const URLParts* parts, char** user, char** password) {
    *user = *password = nullptr;
    char* name = PercentDecode(parts->username);
    const bool anonymous =
        name == nullptr || name[0] == 0 || EqualNoCase(name, "anonymous") || EqualNoCase(name, "ftp");
    char* secret = PercentDecode(parts->password);
    if (!anonymous || secret != nullptr) {
        if (!HasLineBreak(name) && !HasLineBreak(secret)) {
            *user = Format("USER %s\r\n", anonymous ? "anonymous" : name);
            *password = Format("PASS %s\r\n", secret != nullptr ? secret : "");
        }
    } else {
        *user = DupString("USER anonymous\r\n");
        *password = AnonymousPassword();
    }
    Free(name);
    Free(secret);
    if (*user != nullptr && *password != nullptr) return true;
    Free(*user);
    Free(*password);
    *user = *password = nullptr;
    return false;
}

struct Session {
    int control = -1;
    int data = -1;
    int code = 0;  // of the last reply
    char* reply = nullptr;
    void close() {
        NetClose(data);
        NetClose(control);
        data = control = -1;
    }
    // Runs one command; false (with the reply kept) when it was refused or got no reply.
    bool command(const char* text) {
        Free(reply);
        code = FtpReply(control, text, &reply);
        return code < 400;
    }
    // The answer to a refusal: the server's reply, or NULL when the transfer itself failed (an abort, the idle
    // time-out: the caller says which).
    Document* refuse() {
        close();
        Document* doc = nullptr;
        if (code == kReplyTooLong) {
            doc = ServerError("The server's reply has a line longer than 8192 bytes, or is longer than 65536.");
        } else if (LastFailure() == Failure::none) {
            doc = Refusal(reply);
        }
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
    // A refusal without an answer to give (an abort, the time-out) is a failure like a lost connection.
    auto refused = [&] {
        Document* doc = session.refuse();
        *failed = doc == nullptr;
        return doc;
    };
    // Made first: a login that cannot be sent stops the fetch before anything goes out.
    char* user = nullptr;
    char* password = nullptr;
    const bool commands = LoginCommands(parts, &user, &password);
    const char* host = parts->hostname != nullptr && parts->hostname[0] != 0 ? parts->hostname : "ftp";
    session.control = commands ? NetConnect(host, parts->port != 0 ? parts->port : 21) : -1;
    if (session.control < 0) {
        Free(user);
        Free(password);
        *failed = true;
        return nullptr;
    }
    bool accepted = session.command(nullptr) && session.command(user);
    // A server may log the user in at USER already (230); a password then would be out of turn.
    if (accepted && session.code != 230) accepted = session.command(password);
    Free(user);
    Free(password);
    if (!accepted) return refused();
    if (!session.command("TYPE I\r\n")) return refused();
    if (!session.command("PASV\r\n")) return refused();
    uint32_t port = 0;
    if (!PassivePort(session.reply, &port)) {
        Free(session.reply);
        session.reply = nullptr;
        return refused();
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

// The size of a 213 reply to SIZE; -1 when the reply gives none.
int64_t SizeOf(const char* reply) {
    if (strncmp(reply, "213 ", 4) != 0) return -1;
    const char* digits = reply + 4;
    while (*digits == ' ') ++digits;
    if (!isdigit(static_cast<unsigned char>(*digits))) return -1;
    errno = 0;
    const long long size = strtoll(digits, nullptr, 10);
    return errno != 0 ? INT64_MAX : size;
}

Document* Mismatch(int64_t received, int64_t announced) {
    char* what = Format("The data connection carried %lld bytes where the server announced %lld.",
                        static_cast<long long>(received), static_cast<long long>(announced));
    Document* doc = ServerError(what);
    Free(what);
    return doc;
}

// The fetch of a decoded path: its file, or the listing of the directory it names.
Document* Transfer(const URLParts* parts, const char* path, const SuffixTypeEntry* hostSuffixes) {
    const char* urlPath = parts->filename != nullptr ? parts->filename : "/";
    Session session;
    bool failed = false;
    Document* answer = Open(session, parts, &failed);
    if (answer != nullptr || failed) return answer;
    char* command = Format("SIZE %s\r\n", path);
    session.command(command);
    Free(command);
    if (session.code == kNoReply || session.code == kReplyTooLong) return session.refuse();
    const int64_t size = SizeOf(session.reply);
    if (size > kLargestDocument) {
        session.close();
        Free(session.reply);
        char* what = Format("The file is %lld bytes, larger than 2147483645, the most a document holds.",
                            static_cast<long long>(size));
        Document* doc = ServerError(what);
        Free(what);
        return doc;
    }
    command = Format("RETR %s\r\n", path);
    session.command(command);
    Free(command);
    if (session.code == kNoReply || session.code == kReplyTooLong) return session.refuse();
    char* body = nullptr;
    int64_t length = 0;
    const char* type = nullptr;
    if (session.code < 400) {
        // The data connection's end decides the length; a size announced and not met is an error.
        bool readFailed = false;
        body = NetReadAll(session.data, &length, 0, size > 0 ? size : 0, &readFailed, size > 0 ? size : 0);
        if (readFailed) return session.fail();
        NetClose(session.data);
        session.data = -1;
        if (size >= 0 && length != size) {
            Free(body);
            session.close();
            Free(session.reply);
            return Mismatch(length, size);
        }
        // Without a size, only the server's closing reply tells a complete transfer from a broken one.
        if (size < 0 && !session.command(nullptr)) {
            Free(body);
            return session.refuse();
        }
        if (body == nullptr) return session.fail();
        type = ContentTypeForName(hostSuffixes, path);
        if (type == nullptr) type = "text/plain";
    } else {
        command = Format("CWD %s\r\n", path);
        const bool entered = session.command(command);
        Free(command);
        if (!entered || !session.command("NLST\r\n")) return session.refuse();
        const char* host = parts->hostname != nullptr && parts->hostname[0] != 0 ? parts->hostname : "ftp";
        body = FtpListing(session.data, host, parts->port != 0 ? parts->port : 21, urlPath);
        NetClose(session.data);
        session.data = -1;
        // As for a file without a size: the closing reply tells a whole list from one cut short.
        if (body != nullptr && !session.command(nullptr)) {
            Free(body);
            return session.refuse();
        }
        if (body == nullptr) return session.fail();
        length = static_cast<int64_t>(strlen(body));
        type = "text/html";
    }
    session.close();
    Free(session.reply);
    return CreateDocument(body, length, type, false, 1);
}

}  // namespace

Document* FtpFetch(const URLParts* parts, const SuffixTypeEntry* hostSuffixes) {
    char* path = PercentDecode(parts->filename != nullptr ? parts->filename : "/");
    // A line break in the path would end the command and start another.
    Document* doc = HasLineBreak(path) ? nullptr : Transfer(parts, path, hostSuffixes);
    Free(path);
    return doc;
}

}  // namespace vandrel
