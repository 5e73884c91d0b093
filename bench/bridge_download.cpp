/*
 * Runs one download from start to stop: StartBridge searches the folder and yields the port, the
 * clients download from it, and StopBridge waits for their disconnect. The figures are taken
 * before the stop, so that wait is not in them.
 */
#include "bench/bridge_download.h"

namespace bench {

DownloadFigures DownloadThroughBridge(TForm2& window, const std::filesystem::path& folder,
                                      const QString& fileType, int messages, std::size_t replyBytes,
                                      const BridgeAccount& account, int clients,
                                      const std::function<void()>& beforeClient)
{
    const int port =
        StartBridge(window, QString::fromStdString(folder.string()), messages, account, fileType);
    beforeClient();
    const DownloadFigures figures = DownloadAll(
        {port, clients, messages, replyBytes, account.User.toStdString(), account.Password.toStdString()});
    StopBridge(window);
    return figures;
}

}  // namespace bench
