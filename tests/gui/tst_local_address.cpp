/*
 * Tests how the address shown to the user is chosen. The table feeds the choice with made-up
 * addresses, so it does not depend on the machine; the last test asks the real system and is
 * skipped where the machine cannot give a meaningful answer.
 */
#include <QtTest>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <stdexcept>

#include "gui/local_address.h"

using Addresses = std::vector<std::string>;
// Lets QTest store the vector in a data column and fetch it again.
Q_DECLARE_METATYPE(Addresses)

class LocalAddressTest : public QObject {
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void neverLoopbackWhileAnInterfaceIsUp();
};

void LocalAddressTest::choice_data()
{
    QTest::addColumn<QString>("resolved");
    QTest::addColumn<Addresses>("interfaces");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("routable name") << "192.168.1.20" << Addresses{"10.0.0.5"} << "192.168.1.20";
    QTest::newRow("Debian's host entry") << "127.0.1.1" << Addresses{"10.0.0.5", "172.16.0.2"}
                                         << "10.0.0.5";
    QTest::newRow("loopback itself") << "127.0.0.1" << Addresses{"192.0.2.7"} << "192.0.2.7";
    QTest::newRow("top of 127/8") << "127.255.255.254" << Addresses{"192.0.2.7"} << "192.0.2.7";
    QTest::newRow("just above 127/8") << "128.0.0.1" << Addresses{"192.0.2.7"} << "128.0.0.1";
    QTest::newRow("just below 127/8") << "126.255.255.255" << Addresses{"192.0.2.7"}
                                      << "126.255.255.255";
    // With nothing to replace it, the loopback address is kept.
    QTest::newRow("no interface up") << "127.0.1.1" << Addresses{} << "127.0.1.1";
}

void LocalAddressTest::choice()
{
    QFETCH(QString, resolved);
    QFETCH(Addresses, interfaces);
    QFETCH(QString, chosen);
    QCOMPARE(QString::fromStdString(app::ChooseLocalAddress(resolved.toStdString(), interfaces)),
             chosen);
}

namespace {

bool NonLoopbackInterfaceIsUp()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return false;
    // Frees the list on both ways out below.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(interfaces, freeifaddrs);
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // ifa_addr may be null, so it is tested before the family is read.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
            (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK))
            return true;
    }
    return false;
}

}  // namespace

void LocalAddressTest::neverLoopbackWhileAnInterfaceIsUp()
{
    if (!NonLoopbackInterfaceIsUp()) QSKIP("this machine has no IPv4 interface up besides loopback");
    std::string address;
    try {
        address = app::GetLocalIP();
    } catch (const std::runtime_error& error) {
        QSKIP(qPrintable(QStringLiteral("the host name does not resolve here: %1")
                             .arg(QString::fromUtf8(error.what()))));
    }
    in_addr parsed {};
    QVERIFY2(inet_pton(AF_INET, address.c_str(), &parsed) == 1, address.c_str());
    QVERIFY2((ntohl(parsed.s_addr) >> 24) != 127, address.c_str());
}

QTEST_MAIN(LocalAddressTest)
#include "tst_local_address.moc"
