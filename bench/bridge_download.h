#pragma once
// One whole download through the window's bridge, as the download benchmarks time it. Window
// thread.

#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>

#include "bench/bridge_driver.h"
#include "bench/download_clients.h"

class TForm2;

namespace bench {

// Starts the bridge on folder's `messages` entries of fileType, lets `clients` clients at once
// each retrieve every message (each reply replyBytes on the wire), stops the bridge and returns
// the clients' figures. beforeClient runs once the bridge serves, before the clients connect.
DownloadFigures DownloadThroughBridge(
    TForm2& window, const std::filesystem::path& folder, const QString& fileType, int messages,
    std::size_t replyBytes, const BridgeAccount& account, int clients = 1,
    const std::function<void()>& beforeClient = [] {});

}  // namespace bench
