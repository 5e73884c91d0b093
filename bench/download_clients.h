#pragma once
// Runs the benchmark's POP3 clients at once, each on its own thread, while this thread keeps its
// Qt event loop running (the bridge's window effects are carried out there).

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

struct Download {
    int Port = 0;
    int Clients = 1;
    int Messages = 0;            // each client retrieves 1 to Messages
    std::size_t ReplyBytes = 0;  // what every RETR reply must measure on the wire
    std::string User;
    std::string Password;
};

struct DownloadFigures {
    double Seconds = 0;           // from all logged in to all downloaded
    std::uint64_t Bytes = 0;      // of every RETR reply of every client
    std::int64_t Retrievals = 0;  // RETR replies of every client
};

// Each client logs in, waits until all have, retrieves every message, waits until all have, then
// quits. Throws the first client's failure, after every client has ended.
DownloadFigures DownloadAll(const Download& download);

double MessagesPerSecond(const DownloadFigures& figures);
double MiBPerSecond(const DownloadFigures& figures);

// One side's figures on a line of their own, indented under a heading: messages/s, MiB/s, seconds.
void PrintSide(const char* name, const DownloadFigures& figures);

}  // namespace bench
