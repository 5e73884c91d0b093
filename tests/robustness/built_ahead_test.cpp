// Outlook messages are converted by the check before serving and kept, or ahead of the client on
// builder threads, within a budget: every RETR still sends exactly what converting the file gives,
// whatever the budget, a file changed after its message was built is refused as changed, and
// Stop Bridge in the middle of a download leaves no builder thread and no descriptor behind; a
// message built for one service is never built again for the other.
#include <QCheckBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gui/main_window.h"
#include "delivery/delivery.h"
#include "delivery/outlook_message.h"
#include "msg/convert.h"
#include "tests/msg/msg_builder.h"
#include "tests/robustness/budget_case.h"
#include "tests/robustness/process_resources.h"
#include "tests/robustness/warm_up_run.h"
#include "tests/support/bridge_window.h"
#include "tests/support/loopback_client.h"
#include "tests/support/pop3_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace robustness {
namespace {

using testsupport::BridgeWindow;
using testsupport::ExpectedRetrReply;
using testsupport::Pop3Session;
using testsupport::WaitUntil;

namespace fs = std::filesystem;

std::string FileName(int number) { return "report-" + std::to_string(number) + ".msg"; }

std::vector<std::string> LinesOf(std::string_view mime)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < mime.size();) {
        const std::size_t end = mime.find("\r\n", start);
        lines.emplace_back(mime.substr(start, end - start));
        start = end == std::string_view::npos ? mime.size() : end + 2;
    }
    return lines;
}

// A folder of .msg files, and what RETR must send for each: the converter's own output.
struct OutlookFolder {
    testsupport::TempDir Folder;
    std::map<std::string, std::string> Converted;  // by file name

    OutlookFolder(int files, std::size_t attachmentSize)
    {
        for (int number = 1; number <= files; ++number) {
            const std::string file = msgfixture::WriteMsg(msgfixture::TypicalMessage(number, attachmentSize));
            Folder.Write(FileName(number), file);
            Converted[FileName(number)] = msg::ConvertMsg(file, FileName(number)).Mime;
        }
    }

    // What RETR of message number sends, as the bridge lists the files.
    std::string Reply(const BridgeWindow& bridge, int number) const
    {
        return ExpectedRetrReply(LinesOf(Converted.at(fs::path(bridge.PathOf(number)).filename())));
    }
};

void SearchOutlookFiles(BridgeWindow& bridge, const OutlookFolder& folder)
{
    bridge.Search(folder.Folder.Path(), QStringLiteral("*.MSG"));
}

class BuiltAheadDownload : public testing::TestWithParam<BudgetCase> {};

// Through, then back: a second pass finds some messages kept and others dropped for the budget.
TEST_P(BuiltAheadDownload, EveryMessageIsWhatTheConverterGives)
{
    constexpr int kFiles = 40;
    const OutlookFolder folder(kFiles, 20 * 1024);
    BridgeWindow bridge;
    SearchOutlookFiles(bridge, folder);
    bridge.Window().Delivery().SetBudget(GetParam().budget);
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    Pop3Session session(bridge.Port());
    ASSERT_TRUE(session.LogInWithTheTestAccount());
    std::vector<int> order;
    for (int number = 1; number <= kFiles; ++number) order.push_back(number);
    for (int number = kFiles; number >= 1; --number) order.push_back(number);
    for (const int number : order) {
        ASSERT_EQ(session.Retrieve(number), folder.Reply(bridge, number)) << "RETR " << number;
        EXPECT_LE(bridge.Window().Delivery().KeptBytes(), GetParam().budget);
    }
    const std::string top = session.MultiLine("TOP 3 0");
    EXPECT_TRUE(top.starts_with("+OK\r\n")) << top;
    session.Command("QUIT");
    ASSERT_TRUE(bridge.WaitForLog(QStringLiteral("- disconnected")));
    if (bridge.Serving()) bridge.ClickStop();
    ASSERT_FALSE(bridge.Serving());
    // What the run built goes with it.
    EXPECT_EQ(bridge.Window().Delivery().KeptBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, BuiltAheadDownload,
    testing::Values(BudgetCase{"Default", delivery::BuiltMessages::kDefaultBudget},
                    BudgetCase{"AFewMessages", 100 * 1024},
                    BudgetCase{"SmallerThanOneMessage", 1024},
                    // Nothing built ahead or kept: every RETR converts its file.
                    BudgetCase{"Zero", 0}),
    BudgetCaseName);

TEST(BuiltAhead, TheCheckKeepsWhatItConvertedUntilTheNextSearch)
{
    const OutlookFolder folder(3, 4 * 1024);
    BridgeWindow bridge;
    SearchOutlookFiles(bridge, folder);
    std::size_t converted = 0;
    for (const auto& [name, mime] : folder.Converted) converted += mime.size();
    EXPECT_EQ(bridge.Window().Delivery().KeptBytes(), converted);

    const testsupport::TempDir empty;
    bridge.Search(empty.Path(), QStringLiteral("*.MSG"));
    EXPECT_EQ(bridge.Window().Delivery().KeptBytes(), 0u);
}

TEST(BuiltAhead, AFileChangedAfterItsBuildIsRefused)
{
    const OutlookFolder folder(2, 4 * 1024);
    BridgeWindow bridge;
    SearchOutlookFiles(bridge, folder);
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    Pop3Session session(bridge.Port());
    ASSERT_TRUE(session.LogInWithTheTestAccount());
    ASSERT_EQ(session.Retrieve(1), folder.Reply(bridge, 1));
    // RETR 1 queued message 2; once both are kept, the file of message 2 is changed.
    const std::size_t bothBuilt =
        folder.Converted.at(FileName(1)).size() + folder.Converted.at(FileName(2)).size();
    ASSERT_TRUE(WaitUntil([&] { return bridge.Window().Delivery().KeptBytes() == bothBuilt; }));
    const fs::path file = bridge.PathOf(2);
    const std::string changed = msgfixture::WriteMsg(msgfixture::TypicalMessage(7, 4 * 1024));
    const fs::file_time_type builtTime = fs::last_write_time(file);
    folder.Folder.Write(file.filename().string(), changed);
    // Another time even where the file system's clock is coarse.
    fs::last_write_time(file, builtTime + std::chrono::seconds(1));

    // Neither what was built (no longer what the file holds) nor the file as it now stands (not
    // what the check read, whose size the client was told).
    EXPECT_EQ(session.Retrieve(2), "-ERR Cannot read message 2: it changed after the check\r\n");
    EXPECT_EQ(session.Retrieve(1), folder.Reply(bridge, 1));
    session.Command("QUIT");
}

TEST(BuiltAhead, StopDuringADownloadLeavesNoBuilderNorDescriptor)
{
    // Large enough that the builds queued by the first RETR are still under way at the stop.
    const OutlookFolder folder(12, 2 * 1024 * 1024);
    BridgeWindow bridge;
    SearchOutlookFiles(bridge, folder);
    WarmUpRun(bridge);
    const std::size_t threadsBefore = CountThreads();
    const std::size_t filesBefore = CountOpenFiles();
    const std::size_t listDescriptors = ListDescriptors(bridge);

    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    {
        Pop3Session session(bridge.Port());
        ASSERT_TRUE(session.LogInWithTheTestAccount());
        ASSERT_EQ(session.Retrieve(1), folder.Reply(bridge, 1));
        // The first press waits for the download; the second, "Stop Now", stops at once.
        bridge.ClickStop();
        bridge.ClickStop();
        EXPECT_FALSE(bridge.Serving());
        EXPECT_TRUE(session.Client().WaitClosed());
    }
    EXPECT_EQ(bridge.Window().Delivery().KeptBytes(), 0u);
    EXPECT_EQ(CountThreads(), threadsBefore) << DescribeThreads();
    EXPECT_EQ(CountOpenFiles() - ListDescriptors(bridge), filesBefore - listDescriptors) << DescribeOpenFiles();
}

// An Outlook message that counts its conversions.
class CountedOutlookSource : public delivery::OutlookMessageSource {
public:
    using OutlookMessageSource::OutlookMessageSource;
    std::shared_ptr<const source::BuiltMessage> Build(std::size_t inMemoryLimit) const override
    {
        ++Conversions;
        return OutlookMessageSource::Build(inMemoryLimit);
    }
    mutable std::atomic<int> Conversions{0};
};

// The literal of the first "BODY[] {n}" in the reply to command, read up to its tagged "OK".
std::string ImapFetchedBody(testsupport::LoopbackClient& client, const std::string& command)
{
    client.Send("f " + command + "\r\n");
    std::string body;
    for (std::string line = client.ReadLine(); !line.empty() && !line.starts_with("f "); line = client.ReadLine()) {
        const std::size_t literal = line.rfind("BODY[] {");
        if (literal == std::string::npos || !line.ends_with("}\r\n")) continue;
        body = client.ReadBytes(std::stoul(line.substr(literal + 8)));
    }
    return body;
}

struct ServiceOrder {
    const char* name;
    bool pop3First;
};

void PrintTo(const ServiceOrder& order, std::ostream* out) { *out << order.name; }

class OneConversion : public testing::TestWithParam<ServiceOrder> {};

// The check's own conversion dropped, the first service to ask converts the file; the other is
// served what that kept, over POP3 (RETR) and IMAP (ENVELOPE, then BODY[]) alike.
TEST_P(OneConversion, ForBothServices)
{
    const OutlookFolder folder(1, 4 * 1024);
    BridgeWindow bridge;
    SearchOutlookFiles(bridge, folder);
    delivery::Delivery& delivery = bridge.Window().Delivery();
    source::MessageEntry entry = delivery.Listed().Entry(0);
    const auto counted = std::make_shared<CountedOutlookSource>(entry.Path(), source::FilePlace::Alone(entry.Path()));
    entry.Source = counted;
    delivery.Load({entry}, {});
    ASSERT_EQ(delivery.KeptBytes(), 0u);

    // Serving on after the POP3 client's download, for the IMAP client.
    bridge.Window().chbStopOnDisconnect->setChecked(false);
    bridge.Window().chbServeImap->setChecked(true);
    const int imapPort = testsupport::FreePort();
    bridge.Window().spnImapPort->setValue(imapPort);
    bridge.ClickStart();
    ASSERT_TRUE(bridge.Serving());
    const std::string mime = folder.Converted.begin()->second;
    const auto retrieve = [&] {
        Pop3Session session(bridge.Port());
        ASSERT_TRUE(session.LogInWithTheTestAccount());
        EXPECT_EQ(session.Retrieve(1), folder.Reply(bridge, 1));
        session.Command("QUIT");
    };
    const auto fetch = [&] {
        testsupport::LoopbackClient client(imapPort);
        client.ReadLine();
        client.Send("l LOGIN " + testsupport::kUser.toStdString() + " " + testsupport::kPassword.toStdString() +
                    "\r\n");
        EXPECT_TRUE(client.ReadLine().starts_with("l OK"));
        ImapFetchedBody(client, "SELECT INBOX");
        ImapFetchedBody(client, "FETCH 1 ENVELOPE");
        EXPECT_EQ(ImapFetchedBody(client, "FETCH 1 BODY[]"), mime);
    };
    if (GetParam().pop3First) {
        retrieve();
        fetch();
    } else {
        fetch();
        retrieve();
    }
    EXPECT_EQ(counted->Conversions, 1);
    ASSERT_TRUE(bridge.WaitForLog(QStringLiteral("- disconnected")));
    bridge.ClickStop();
    EXPECT_FALSE(bridge.Serving());
}

INSTANTIATE_TEST_SUITE_P(Orders, OneConversion,
                         testing::Values(ServiceOrder{"Pop3First", true}, ServiceOrder{"ImapFirst", false}),
                         [](const testing::TestParamInfo<ServiceOrder>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace robustness
