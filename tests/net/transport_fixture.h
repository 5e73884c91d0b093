#pragma once
// An active RecordingServer on a free loopback port, and clients that have read its greeting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/net/transport_recording_server.h"
#include "tests/support/loopback_client.h"

namespace transporttest {

class ActiveServer {
public:
    ActiveServer() { server.SetActive(true); }

    // A client past the greeting.
    testsupport::LoopbackClient Connect(bool ipv6 = false)
    {
        testsupport::LoopbackClient client(server.DefaultPort(), ipv6);
        EXPECT_EQ(client.ReadLine(), "+OK ready\r\n");
        return client;
    }

    // The lines that reached the command handler, in order.
    std::vector<std::string> ReceivedLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& event : server.log.Events()) {
            if (event.starts_with("line:")) lines.push_back(event.substr(5));
        }
        return lines;
    }

    RecordingServer server;
};

}  // namespace transporttest
