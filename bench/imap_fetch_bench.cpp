// IMAP FETCH BODY[] of 1,000 Outlook .msg entries after the search's check, one command for each,
// timed against POP3 RETR of the same entries in the same run, both through the bridge of the
// offscreen window with the check's conversions kept. Both services open the entries through the
// same delivery, so neither converts a message again. The sides take turns; each side's fastest
// of three rounds is kept. Prints messages/s for both, their ratio and whether the goal is met.
//
// Usage: imap_fetch_bench [divisor]   (divides the number of messages, for a quick look)

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "bench/sample_mail.h"
#include "delivery/delivery.h"
#include "tests/msg/msg_builder.h"
#include "tests/support/bridge_window.h"
#include "tests/support/loopback_client.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kMessages = 1000;
constexpr std::size_t kAttachmentSize = 26 * 1024;  // with the rest, a file of about 30 KiB
constexpr int kRounds = 3;
// IMAP's time for the messages at most this many times POP3's.
constexpr double kRatioGoal = 1.2;

using Clock = std::chrono::steady_clock;

double SecondsOf(const std::function<void()>& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads one IMAP reply to tag, its literals included; returns the bytes of the literals.
std::size_t ReadImapReply(testsupport::LoopbackClient& client, const std::string& tag)
{
    std::size_t literalBytes = 0;
    for (std::string line = client.ReadLine();; line = client.ReadLine()) {
        if (line.empty()) throw std::runtime_error("the IMAP server closed the connection");
        if (line.starts_with(tag + " ")) {
            if (!line.starts_with(tag + " OK")) throw std::runtime_error("IMAP: " + line);
            return literalBytes;
        }
        if (const std::size_t open = line.rfind('{');
            open != std::string::npos && line.ends_with("}\r\n")) {
            const std::size_t size = std::stoul(line.substr(open + 1));
            literalBytes += client.ReadBytes(size).size();
        }
    }
}

void Run(int messages)
{
    const testsupport::TempDir folder;
    for (int i = 0; i < messages; ++i)
        folder.Write("report-" + std::to_string(1000 + i) + ".msg",
                     msgfixture::WriteMsg(msgfixture::TypicalMessage(1000 + i, kAttachmentSize)));

    testsupport::BridgeWindow bridge;
    bridge.Window().chbStopOnDisconnect->setChecked(false);
    bridge.Search(folder.Path(), QStringLiteral("*.MSG"));
    if (static_cast<int>(bridge.Listed().size()) != messages)
        throw std::runtime_error("not every file was listed");
    bridge.Window().chbServeImap->setChecked(true);
    const int imapPort = testsupport::FreePort();
    bridge.Window().spnImapPort->setValue(imapPort);
    bridge.ClickStart();
    if (!bridge.Serving()) throw std::runtime_error("the bridge did not start");

    // One session of each, kept for every round: a POP3 client that quits after a download
    // empties POP3's list.
    testsupport::Pop3Session pop3(bridge.Port());
    if (!pop3.LogInWithTheTestAccount()) throw std::runtime_error("POP3 login failed");
    testsupport::LoopbackClient imap(imapPort);
    imap.ReadLine();
    imap.Send("l LOGIN " + testsupport::kUser.toStdString() + " " +
              testsupport::kPassword.toStdString() + "\r\n");
    ReadImapReply(imap, "l");
    imap.Send("s EXAMINE INBOX\r\n");
    ReadImapReply(imap, "s");

    std::size_t retrBytes = 0;
    std::size_t fetchBytes = 0;
    double retrSeconds = 0;
    double fetchSeconds = 0;
    const std::uint64_t buildsBefore = bridge.Window().Delivery().Builds();
    for (int round = 0; round < kRounds; ++round) {
        const double retr = SecondsOf([&] {
            retrBytes = 0;
            for (int n = 1; n <= messages; ++n) retrBytes += pop3.Retrieve(n).size();
        });
        const double fetch = SecondsOf([&] {
            fetchBytes = 0;
            for (int n = 1; n <= messages; ++n) {
                const std::string tag = "f" + std::to_string(n);
                imap.Send(tag + " FETCH " + std::to_string(n) + " BODY[]\r\n");
                fetchBytes += ReadImapReply(imap, tag);
            }
        });
        retrSeconds = round == 0 ? retr : std::min(retrSeconds, retr);
        fetchSeconds = round == 0 ? fetch : std::min(fetchSeconds, fetch);
    }
    const std::uint64_t builds = bridge.Window().Delivery().Builds() - buildsBefore;
    imap.Send("o LOGOUT\r\n");
    pop3.Command("QUIT");

    std::printf(
        "%d Outlook messages after the check (%.1f KiB each on the wire), one client for each "
        "service, fastest of %d rounds\n",
        messages, static_cast<double>(fetchBytes) / messages / 1024, kRounds);
    std::printf("  POP3 RETR        %8.0f messages/s  (%.3f s)\n", messages / retrSeconds,
                retrSeconds);
    std::printf("  IMAP FETCH BODY[] %7.0f messages/s  (%.3f s)\n", messages / fetchSeconds,
                fetchSeconds);
    std::printf("  conversions while serving: %llu\n", static_cast<unsigned long long>(builds));
    const double ratio = fetchSeconds / retrSeconds;
    std::printf("  ratio IMAP time / POP3 time %.2f (goal <= %.1f: %s)\n", ratio, kRatioGoal,
                ratio <= kRatioGoal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        Run(bench::ScaledCount(argc, argv, kMessages));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "imap_fetch_bench: %s\n", error.what());
        return 1;
    }
}
