/*
 * Checks which POP3 port is offered by default, 110 or 1110, and which hint follows when the
 * system refuses a low port. The table-driven tests feed made-up privileges, status texts and
 * failure messages straight to the functions, so their results do not depend on who runs them. The
 * last two tests use the real process instead: they lower the thread's bind capability, then build
 * a main window and read its port box or its log. They skip themselves where port 110 needs no
 * privilege or the capability cannot be taken away.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

#include "bridge/port_default.h"
#include "gui/main_window.h"
#include "gui/process_log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace {

// CAP_NET_BIND_SERVICE is number 10, so this is 0x400, the value written out in the status texts
// further down.
constexpr std::uint64_t kNetBindService = std::uint64_t{1} << CAP_NET_BIND_SERVICE;
// Bits 0 to 40 set, which includes bit 10.
constexpr std::uint64_t kRootCapabilities = 0x000001ffffffffff;

// Takes CAP_NET_BIND_SERVICE out of this thread's effective set for a while, so that a privileged
// test process meets the refusal an ordinary user meets; the permitted set keeps it for the way back.
class WithoutBindCapability {
public:
    // When the sets cannot be read nothing is changed and dropped_ stays false, so a test has to
    // ask Dropped() before it relies on the refusal.
    WithoutBindCapability()
    {
        if (!Get(saved_)) return;
        // Version 3 of the interface splits each set into two 32-bit halves; capability 10 lies in
        // the first, and the second is passed on unchanged.
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_NET_BIND_SERVICE);
        // Lowering the effective set needs no privilege, so this also succeeds for a thread that
        // did not hold the bit. Dropped() therefore means the call worked, not that something was
        // lost.
        dropped_ = Set(lowered);
    }
    // Raising the bit again is allowed because only the effective set was lowered. This must run
    // on the thread that ran the constructor, since capabilities belong to a thread.
    ~WithoutBindCapability()
    {
        if (dropped_) Set(saved_);
    }
    bool Dropped() const { return dropped_; }

private:
    static bool Get(__user_cap_data_struct* data)
    {
        // Process id 0 stands for the calling thread.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capget, &header, data) == 0;
    }
    static bool Set(__user_cap_data_struct* data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
};

}  // namespace

class PortDefaultTest : public QObject {
    Q_OBJECT

private slots:
    void defaultPort_data();
    void defaultPort();
    void effectiveCapabilities_data();
    void effectiveCapabilities();
    void hint_data();
    void hint();
    void processWithoutTheCapability();
    void refusedStartLogsTheHint();
};

void PortDefaultTest::defaultPort_data()
{
    QTest::addColumn<unsigned>("euid");
    QTest::addColumn<std::optional<std::uint64_t>>("capabilities");
    QTest::addColumn<std::optional<int>>("unprivilegedStart");
    QTest::addColumn<int>("port");

    using Caps = std::optional<std::uint64_t>;
    using Start = std::optional<int>;
    QTest::newRow("root") << 0u << Caps(kRootCapabilities) << Start(1024) << 110;
    QTest::newRow("user") << 1000u << Caps(0) << Start(1024) << 1110;
    // The next rows show that the capability decides when it is known: user 1000 with the bit gets
    // 110, and user 0 without it gets 1110.
    QTest::newRow("user holding the capability") << 1000u << Caps(kNetBindService) << Start(1024)
                                                 << 110;
    QTest::newRow("user, other capabilities only")
        << 1000u << Caps(kRootCapabilities & ~kNetBindService) << Start(1024) << 1110;
    QTest::newRow("root with the capability dropped")
        << 0u << Caps(kRootCapabilities & ~kNetBindService) << Start(1024) << 1110;
    // The start is the first port that anyone may bind. With 0 or 110 port 110 is open to all;
    // with 111 it is just below the limit and the answer is 1110.
    QTest::newRow("user, every port unprivileged") << 1000u << Caps(0) << Start(0) << 110;
    QTest::newRow("user, unprivileged from 110") << 1000u << Caps(0) << Start(110) << 110;
    QTest::newRow("user, unprivileged from 111") << 1000u << Caps(0) << Start(111) << 1110;
    // Without a capability set the user id decides: 0 gets 110, 1000 gets 1110.
    QTest::newRow("root, capabilities unknown") << 0u << Caps() << Start(1024) << 110;
    QTest::newRow("user, capabilities unknown") << 1000u << Caps() << Start(1024) << 1110;
    // An unknown start opens nothing, so the answer is the same as with 1024.
    QTest::newRow("user, start unknown") << 1000u << Caps(0) << Start() << 1110;
}

void PortDefaultTest::defaultPort()
{
    QFETCH(unsigned, euid);
    QFETCH(std::optional<std::uint64_t>, capabilities);
    QFETCH(std::optional<int>, unprivilegedStart);
    QFETCH(int, port);

    QCOMPARE(app::DefaultPop3Port({euid, capabilities, unprivilegedStart}), port);
}

void PortDefaultTest::effectiveCapabilities_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<std::optional<std::uint64_t>>("capabilities");

    using Caps = std::optional<std::uint64_t>;
    QTest::newRow("root") << QByteArray("Name:\tx\nCapInh:\t0000000000000000\n"
                                        "CapEff:\t000001ffffffffff\nCapBnd:\t0\n")
                          << Caps(kRootCapabilities);
    QTest::newRow("user") << QByteArray("Uid:\t1000\nCapEff:\t0000000000000000\n") << Caps(0);
    QTest::newRow("last line without end") << QByteArray("CapPrm:\t0\nCapEff:\t0000000000000400")
                                           << Caps(kNetBindService);
    // The bit stands in the CapPrm line here, which must not be taken for CapEff.
    QTest::newRow("missing") << QByteArray("Name:\tx\nCapPrm:\t0000000000000400\n") << Caps();
    // Text that cannot be read as one hexadecimal number gives an empty optional, not 0. The
    // difference matters: 0 means no capabilities, while empty lets the user id decide.
    QTest::newRow("not hexadecimal") << QByteArray("CapEff:\tzz\n") << Caps();
    QTest::newRow("empty value") << QByteArray("CapEff:\t\n") << Caps();
    QTest::newRow("trailing text") << QByteArray("CapEff:\t0400 x\n") << Caps();
}

void PortDefaultTest::effectiveCapabilities()
{
    QFETCH(QByteArray, status);
    QFETCH(std::optional<std::uint64_t>, capabilities);

    QCOMPARE(app::ParseEffectiveCapabilities(status.toStdString()), capabilities);
}

void PortDefaultTest::hint_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("hinted");

    QTest::newRow("110 refused") << 110 << "Port 110: Permission denied" << true;
    QTest::newRow("1 refused") << 1 << "Port 1: Permission denied" << true;
    QTest::newRow("1023 refused") << 1023 << "Port 1023: Permission denied" << true;
    // The hint depends on both the port and the reason: 1023 is the last port that gets one, and
    // an address in use gets none even at 110.
    QTest::newRow("1024 refused") << 1024 << "Port 1024: Permission denied" << false;
    QTest::newRow("110 in use") << 110 << "Port 110: Address already in use" << false;
}

void PortDefaultTest::hint()
{
    QFETCH(int, port);
    QFETCH(QString, failure);
    QFETCH(bool, hinted);

    const QString hint = app::PrivilegedPortHint(port, failure);
    QCOMPARE(!hint.isEmpty(), hinted);
    if (hinted) {
        QVERIFY2(hint.contains(QLatin1String("administrator")), qPrintable(hint));
        QVERIFY2(hint.contains(QLatin1String("1110")), qPrintable(hint));
    }
}

// This process's own reading of /proc follows its capabilities, and the window offers 1110.
void PortDefaultTest::processWithoutTheCapability()
{
    // An unknown start counts as the usual 1024. At 110 or below, dropping the capability would
    // change nothing, so there is nothing to test.
    if (app::ProcessPortPrivileges().unprivilegedPortStart.value_or(1024) <= 110)
        QSKIP("every port is unprivileged on this machine");
    const auto before = app::ProcessPortPrivileges().effectiveCapabilities;
    {
        // The window has to be built while the capability is gone. The end of this block puts it
        // back, also when a check leaves the test early, and the comparison after the block relies
        // on that.
        WithoutBindCapability lowered;
        if (!lowered.Dropped()) QSKIP("the capability cannot be changed here");
        QVERIFY(!app::MayBindPort(110, app::ProcessPortPrivileges()));
        TForm2 window;
        QCOMPARE(window.spnPort->value(), 1110);
    }
    QCOMPARE(app::ProcessPortPrivileges().effectiveCapabilities, before);
}

void PortDefaultTest::refusedStartLogsTheHint()
{
    if (app::ProcessPortPrivileges().unprivilegedPortStart.value_or(1024) <= 110)
        QSKIP("every port is unprivileged on this machine");
    // Stays lowered to the end of the test, because the refusal comes only when the server is
    // started. Declared before the window, so the window is destroyed first.
    WithoutBindCapability lowered;
    // If the capability could not be lowered, the test still goes on when the process may not bind
    // port 110 anyway.
    if (!lowered.Dropped() && app::MayBindPort(110, app::ProcessPortPrivileges()))
        QSKIP("this process may bind port 110");

    testsupport::TempDir folder;
    folder.Write("a.eml", "Subject: a\r\n\r\nbody\r\n");
    TForm2 window;
    window.edtSourceDir->setText(QString::fromStdString(folder.Path().string()));
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    // The click only begins the search; the server is started once the window is idle again.
    QVERIFY(testsupport::WaitUntil([&] { return window.State() == TForm2::WindowState::Idle; }));
    window.edtUserName->setText(QStringLiteral("user"));
    window.edtPassword->setText(QStringLiteral("secret"));
    window.spnPort->setValue(110);
    QTest::mouseClick(window.btnStartServer, Qt::LeftButton);

    QVERIFY(!window.IdPOP3Server1.Active());
    const QStringList lines = window.Log().Text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(0), QStringLiteral("ERROR! Bridge can not be started."));
    QVERIFY2(lines.value(1).contains(QLatin1String("Permission denied")), qPrintable(lines.value(1)));
    // The hint is built from the logged failure line itself, so the log must hold the error, the
    // reason and the hint in this order.
    QCOMPARE(lines.value(2), app::PrivilegedPortHint(110, lines.value(1)));
}

QTEST_MAIN(PortDefaultTest)
#include "tst_port_default.moc"
