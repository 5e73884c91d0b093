// The maildrop answers: the window's side of a POP3 session. Each runs on its connection's
// thread, builds its reply from the message list and the message files, sends it itself, and
// hands its log lines and window changes to the window's thread.
#include <QDateTime>
#include <QProgressBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "app/main_window.h"
#include "app/message_file.h"
#include "app/process_log.h"
#include "app/status_bar.h"
#include "app/uid_stamp.h"
#include "pop3/errors.h"
#include "pop3/message_text.h"
#include "source/folder_scan.h"

namespace {

constexpr int kProgressLabelPanel = 1;

// Every line followed by CR LF.
std::string TextOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Sends a text as a reply with the empty status code: its lines go out exactly as built.
void SendText(pop3::TIdCommand& command, const std::string& text)
{
    command.Reply.SetReply("", text);
    command.SendReply();
}

std::string ListingLine(std::int64_t number, const std::string& path)
{
    return std::to_string(number) + " " + std::to_string(source::GetFileSize64(path));
}

std::string UidListingLine(std::int64_t number)
{
    return std::to_string(number) + " SERVER-" + app::UidStamp(QDateTime::currentDateTime());
}

// Message number n is entry n-1; a number outside 1 to the count fails the lookup. Only that entry
// is copied: copying the whole list for every RETR made a download quadratic in the folder's size.
std::string EntryOf(const source::MessageList& list, std::int32_t number)
{
    const std::int64_t index = static_cast<std::int64_t>(number) - 1;
    // Below 0 the index may not fit an int; the list itself refuses one past its end.
    if (index < 0) throw pop3::EListError(index);
    return list.Path(static_cast<int>(index));
}

// A message is read and sent in pieces of this size, so that a large one is never held whole. One
// that fits in a piece is read whole before anything is sent, so a file that cannot be read is
// answered "-ERR"; a read failure after the first piece went out ends the connection.
constexpr std::size_t kMessagePiece = 1024 * 1024;

// Sends head, the message lines of the file (for TOP: the header and at most bodyLineLimit body
// lines), then tail. firstPieceRead runs once the file has been opened and its first piece read,
// before anything is sent.
void SendMessageText(pop3::TIdCommand& command, const std::string& path, std::string wire,
                     std::optional<std::int32_t> bodyLineLimit, std::string_view tail,
                     const std::function<void()>& firstPieceRead)
{
    app::MessageFileReader file(path);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kMessagePiece);
    const std::span<char> piece(buffer.get(), kMessagePiece);
    std::size_t filled = file.Fill(piece);
    bool atEnd = filled < kMessagePiece;
    pop3::MessageLineEncoder lines(
        pop3::MessageSpanOf(path, std::string_view(buffer.get(), filled),
                            atEnd ? filled : file.SizeAtOpen()),
        bodyLineLimit);
    firstPieceRead();
    // No piece of input grows to more than twice its size on the wire.
    wire.reserve(wire.size() + 2 * filled + tail.size());
    for (;;) {
        lines.Feed(std::string_view(buffer.get(), filled), wire);
        if (atEnd || lines.Done()) break;
        command.SendReplyExact(wire);
        wire.clear();
        filled = file.Fill(piece);
        atEnd = filled < kMessagePiece;
    }
    lines.Finish(wire);
    wire.append(tail);
    command.SendReplyExact(wire);
}

}  // namespace

void TForm2::PostAddLine(std::string text)
{
    effects_.Post([this, text = std::move(text)] { Log().AddLine(QString::fromStdString(text)); });
}

void TForm2::PostAppendText(std::string text)
{
    effects_.Post([this, text = std::move(text)] { Log().AppendText(QString::fromStdString(text)); });
}

void TForm2::IdPOP3Server1Stat(pop3::TIdCommand& aCmd, std::int32_t&, std::int32_t&)
{
    PostAddLine("[STAT]");
    const source::MessageList::Contents maildrop = messageList_.Read();
    const std::string reply = TextOf({"+OK " + std::to_string(maildrop.Paths.size()) + " " +
                                      std::to_string(maildrop.MaildropSize)});
    PostAppendText(reply);
    SendText(aCmd, reply);
    PostAddLine("");
}

void TForm2::IdPOP3Server1List(pop3::TIdCommand& aCmd, std::int32_t AMsgNo)
{
    PostAddLine("[LIST]\r\n");
    std::vector<std::string> lines;
    if (AMsgNo == -1) {
        const source::MessageList::Contents maildrop = messageList_.Read();
        lines.push_back("+OK " + std::to_string(maildrop.Paths.size()) + " messages (" +
                        std::to_string(maildrop.MaildropSize) + " octets)");
        for (std::size_t i = 0; i < maildrop.Paths.size(); ++i)
            lines.push_back(ListingLine(static_cast<std::int64_t>(i) + 1, maildrop.Paths[i]));
        lines.push_back(".");
    } else {
        lines.push_back("+OK " + ListingLine(AMsgNo, EntryOf(messageList_, AMsgNo)));
    }
    const std::string reply = TextOf(lines);
    PostAppendText(reply);
    SendText(aCmd, reply);
    PostAddLine("");
}

void TForm2::IdPOP3Server1UIDL(pop3::TIdCommand& aCmd, std::int32_t AMsgNo)
{
    PostAddLine("[UIDL:" + std::to_string(AMsgNo) + "]\r\n");
    std::vector<std::string> lines;
    if (AMsgNo == -1) {
        const int count = messageList_.Count();
        lines.push_back("+OK");
        for (int i = 1; i <= count; ++i) lines.push_back(UidListingLine(i) + "-" + std::to_string(i));
        lines.push_back(".");
    } else {
        lines.push_back("+OK " + UidListingLine(AMsgNo));
    }
    const std::string reply = TextOf(lines);
    PostAppendText(reply);
    SendText(aCmd, reply);
    PostAddLine("");
}

void TForm2::IdPOP3Server1Retrieve(pop3::TIdCommand& aCmd, std::int32_t AMsgNo)
{
    RetrievalActive = true;
    if (btnStopServerTag == StopRequestedTag) {
        SendText(aCmd, TextOf({"QUIT", "."}));
        return;
    }
    const std::string path = EntryOf(messageList_, AMsgNo);
    const std::int64_t size = source::GetFileSize64(path);
    SendMessageText(aCmd, path, "+OK " + std::to_string(size) + " octets\r\n", std::nullopt,
                    pop3::kRetrEnd, [&] {
        PostAddLine("[RETR] Retrieving message #" + std::to_string(AMsgNo) + " [" +
                    std::to_string(size) + "]");
    });
    downloads_.MarkSent(aCmd.Context());
    effects_.Post([this] {
        ++RetrievedCount;
        // A position beyond the maximum shows a full bar.
        ProgressBar1->setValue(static_cast<int>(
            std::min<std::int64_t>(RetrievedCount, ProgressBar1->maximum())));
    });
}

void TForm2::IdPOP3Server1Delete(pop3::TIdCommand& aCmd, std::int32_t)
{
    PostAddLine("[DELE]");
    const std::string reply = TextOf({"+OK message 1 deleted"});
    SendText(aCmd, reply);
    PostAppendText(reply);
}

void TForm2::IdPOP3Server1Top(pop3::TIdCommand& aCmd, std::int32_t aMsgNo, std::int32_t aLines)
{
    PostAddLine(">>>Top");
    const std::string path = EntryOf(messageList_, aMsgNo);
    SendMessageText(aCmd, path, "+OK\r\n", aLines, ".\r\n", [] {});
    downloads_.MarkSent(aCmd.Context());
}

void TForm2::IdPOP3Server1Reset(pop3::TIdCommand&)
{
    effects_.Post([this] { Log().ReplaceText(QStringLiteral(">>>RESET")); });
}

void TForm2::IdPOP3Server1Quit(pop3::TIdCommand& aCmd)
{
    const std::string reply = TextOf({"+OK OL POP3 bridge signing off (maildrop empty)"});
    SendText(aCmd, reply);
    PostAddLine(reply);
}

void TForm2::IdPOP3Server1CAPA(pop3::TIdPOP3ServerContext&, std::vector<std::string>&) {}

void TForm2::IdPOP3Server1CheckUser(pop3::TIdPOP3ServerContext&,
                                    pop3::TIdPOP3ServerContext& aServerContext)
{
    if (aServerContext.Username != account_.UserName ||
        !account_.PasswordMatches(aServerContext.Password))
        throw pop3::EIdException("Login failed");
    PostAddLine("- authenticated\r\n");
    effects_.Post([this] {
        ProgressBar1->setVisible(true);
        StatusBar1->SetPanelText(kProgressLabelPanel, QStringLiteral("  Progress"));
    });
}

void TForm2::IdPOP3Server1APOP(pop3::TIdCommand&, const std::string& aMailboxID,
                               std::string& vUsersPassword)
{
    PostAddLine(">>>");
    if (aMailboxID != account_.UserName) throw pop3::EIdException("Login failed");
    vUsersPassword = account_.Password;
}
