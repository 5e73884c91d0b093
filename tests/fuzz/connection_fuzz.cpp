// One connection's byte stream through the line reader, the dispatch, the session engine and the
// application's own maildrop, over a folder of real message files: among them files whose names
// hold CR and LF, one removed and one replaced by a FIFO after the check, so that RETR and TOP
// reach their failure path. The first input byte chooses whether the stream starts logged in and
// whether a stop is pending; the rest is what the client sends. The server side of a socket pair
// is served on this thread; a helper thread feeds the input, then shuts its sending side, and
// takes every byte of the answers until the server has closed.

#include <sys/socket.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "delivery/entry_check.h"
#include "pop3/maildrop.h"
#include "base/unique_fd.h"
#include "source/mail_file.h"
#include "source/message_list.h"
#include "tests/support/temp_dir.h"
#include "tests/fuzz/fuzz_require.h"
#include "tests/fuzz/socket_conversation.h"

namespace {

using fuzz::Converse;
using fuzz::Require;

using namespace std::string_literals;

const std::string kUser = "alice";
const std::string kPassword = "secret";

struct MessageFile {
    std::string name;
    std::string bytes;
};

// What happens to a file between the check and the connection.
enum class Afterwards { Kept, Removed, ReplacedByFifo };

struct FolderFile {
    MessageFile file;
    Afterwards afterwards = Afterwards::Kept;
};

const std::vector<FolderFile>& FolderFiles() {
    static const std::vector<FolderFile> files = {
        {{"plain.eml", "From: a@example.org\r\nSubject: one\r\n\r\nHello\r\n.\r\n..two\r\n"}},
        {{"lf.EML", "Subject: lf\n\nGr\xFC\xDF" "e\rlone cr\n\n"}},
        {{"gone\r\n+OK 2857 octets\r\n.eml", "Subject: removed\r\n\r\nbody\r\n"},
         Afterwards::Removed},
        {{"utf16.eml", "\xFF\xFES\0:\0 \0x\0\n\0\n\0=\xD8\x00\xDE.\0"s}},
        {{"1.emlx", "17\nSubject: x\n\nbody\n<?xml version=\"1.0\"?><plist/>\n"}},
        {{"line\nbreak.eml", "Subject: fifo\n\nbody\n"}, Afterwards::ReplacedByFifo},
        // The shortest message the check lets through (it leaves an empty file out).
        {{"short.msg", "X:"}},
        {{"cr\rname.eml", "Subject: nul\r\n\r\na\0b\r\n"s}},
    };
    return files;
}

// The window's side of the effects: here only checked. Connection thread.
class CheckingSink : public pop3::MaildropSink {
public:
    void Post(pop3::MaildropEffect effect) override {
        for (const pop3::LogStep& step : effect.Log) {
            if (!step.Text.starts_with("Cannot open file")) continue;
            for (const char c : step.Text) {
                Require(static_cast<unsigned char>(c) >= 0x20,
                        "the failure's log line shows its path escaped");
            }
        }
    }
};

// The folder, checked as a search checks it, then changed underneath, and the real maildrop
// serving it. Built once: the connections of every input share it.
class Bridge {
public:
    Bridge() : maildrop_(delivery_, sink_) {
        std::vector<source::MessageEntry> entries;
        for (const FolderFile& folderFile : FolderFiles()) {
            const std::string path =
                folder_.Write(folderFile.file.name, folderFile.file.bytes).string();
            delivery::CheckedEntry checked =
                delivery::CheckEntry(std::make_shared<source::MailFileSource>(path), folderName_, {});
            Require(checked.Readable, "every file reads at the check");
            entries.push_back(checked.Entry);
        }
        // The first file listed twice, as through a link: its unique-id gets its number appended.
        entries.push_back(entries.front());
        delivery::MakeUniqueIdsUnique(entries);
        delivery_.Load(std::move(entries), {});
        ChangeUnderneath();
        BindAnswers();
        // A wrong password would otherwise hold each input for the delay that slows guessing.
        server_.SetLoginFailureDelay(std::chrono::milliseconds(0));
        server_.Logins()->SetPace({.AfterFailure = std::chrono::milliseconds(0),
                                   .Slowed = std::chrono::milliseconds(0)});
    }

    const std::string& Folder() const { return folderName_; }

    void Serve(base::UniqueFd connection, bool stopPending) {
        delivery_.StartRun();
        maildrop_.StartRun({kUser, kPassword});
        if (stopPending) maildrop_.RequestStop();
        server_.ServeConnection(std::move(connection));
        delivery_.StopServing();
    }

private:
    void ChangeUnderneath() {
        for (const FolderFile& folderFile : FolderFiles()) {
            const std::filesystem::path path = folder_.Path() / folderFile.file.name;
            if (folderFile.afterwards == Afterwards::Kept) continue;
            std::filesystem::remove(path);
            if (folderFile.afterwards == Afterwards::ReplacedByFifo)
                Require(::mkfifo(path.c_str(), 0600) == 0, "mkfifo");
        }
    }

    void BindAnswers() {
        server_.OnCheckUser = [this](auto&, auto& session) { maildrop_.CheckUser(session); };
        server_.OnAPOP = [this](auto&, const auto& mailbox, auto& password) {
            maildrop_.Apop(mailbox, password);
        };
        server_.OnStat = [this](auto& command, auto&, auto&) { maildrop_.Stat(command); };
        server_.OnList = [this](auto& command, auto number) { maildrop_.List(command, number); };
        server_.OnUIDL = [this](auto& command, auto number) { maildrop_.Uidl(command, number); };
        server_.OnRetrieve = [this](auto& command, auto number) {
            maildrop_.Retrieve(command, number);
        };
        server_.OnDelete = [this](auto& command, auto) { maildrop_.Delete(command); };
        server_.OnTop = [this](auto& command, auto number, auto lines) {
            maildrop_.Top(command, number, lines);
        };
        server_.OnReset = [this](auto&) { maildrop_.Reset(); };
        server_.OnQuit = [this](auto& command) { maildrop_.Quit(command); };
        server_.OnCAPA = [](auto&, auto&) {};
        server_.OnDisconnect = [this](net::TIdContext& context) {
            maildrop_.TakeSent(pop3::TIdPOP3ServerContext::Of(context));
        };
    }

    testsupport::TempDir folder_;
    const std::string folderName_ = folder_.Path().string();
    delivery::Delivery delivery_;
    CheckingSink sink_;
    pop3::Maildrop maildrop_;
    pop3::TIdPOP3Server server_;
};

// Every answer is whole lines: each ends CR LF, and no CR or LF stands alone.
void CheckLines(std::string_view received) {
    Require(received.starts_with("+OK POP3 Server Ready <"), "the greeting comes first");
    Require(received.ends_with("\r\n"), "the last answer line is complete");
    for (std::size_t i = 0; i < received.size(); ++i) {
        if (received[i] == '\r') Require(i + 1 < received.size() && received[i + 1] == '\n', "no lone CR");
        if (received[i] == '\n') Require(i > 0 && received[i - 1] == '\r', "no lone LF");
    }
}

// Where the files live, or a file's name, is never in an answer, unless the client sent it.
void CheckNoPath(std::string_view received, std::string_view input, const std::string& folder) {
    if (input.find(folder) == std::string_view::npos)
        Require(received.find(folder) == std::string_view::npos, "no answer holds the folder");
    for (const FolderFile& folderFile : FolderFiles()) {
        const std::string_view name = folderFile.file.name;
        if (name.size() > 1 && input.find(name) == std::string_view::npos)
            Require(received.find(name) == std::string_view::npos, "no answer holds a file name");
    }
}

std::vector<std::string_view> Lines(std::string_view received) {
    std::vector<std::string_view> lines;
    for (std::size_t end; (end = received.find("\r\n")) != std::string_view::npos;) {
        lines.push_back(received.substr(0, end));
        received.remove_prefix(end + 2);
    }
    return lines;
}

// The number n of a RETR status line "+OK n octets"; -1 for any other line.
std::int64_t OctetCount(std::string_view line) {
    if (!line.starts_with("+OK ") || !line.ends_with(" octets")) return -1;
    const std::string_view digits = line.substr(4, line.size() - 4 - 7);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return -1;
    return std::stoll(std::string(digits));
}

// "+OK n octets" is what a client then counts: the lines up to the final ".", dot-stuffing removed,
// each with its CR LF. No message file holds such a line, so each one found is a RETR's.
void CheckRetrSizes(std::string_view received) {
    const std::vector<std::string_view> lines = Lines(received);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int64_t announced = OctetCount(lines[i]);
        if (announced < 0) continue;
        std::int64_t counted = 0;
        for (++i; i < lines.size() && lines[i] != "."; ++i) {
            const std::size_t stuffed = lines[i].starts_with('.') ? 1 : 0;
            counted += static_cast<std::int64_t>(lines[i].size() - stuffed + 2);
        }
        Require(i < lines.size(), "a retrieved message ends with its \".\" line");
        Require(counted == announced, "RETR announces the octets it sends");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Bridge bridge;
    if (size == 0) return 0;
    const bool loggedIn = data[0] & 1;
    const bool stopPending = data[0] & 2;
    std::string input = loggedIn ? "USER " + kUser + "\r\nPASS " + kPassword + "\r\n" : "";
    input.append(reinterpret_cast<const char*>(data + 1), size - 1);

    int ends[2];
    Require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socket pair");
    const base::UniqueFd client(ends[0]);
    base::UniqueFd serverEnd(ends[1]);

    std::string received;
    std::thread peer([&] { received = Converse(client, input); });
    bridge.Serve(std::move(serverEnd), stopPending);
    peer.join();
    CheckLines(received);
    CheckNoPath(received, input, bridge.Folder());
    CheckRetrSizes(received);
    return 0;
}
