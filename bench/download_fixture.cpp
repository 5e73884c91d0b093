#include "bench/download_fixture.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace bench {
namespace {

constexpr std::string_view kHeaders =
    "From: Bench Sender <sender@example.invalid>\r\n"
    "To: Bench Reader <reader@example.invalid>\r\n"
    "Subject: Download benchmark\r\n"
    "Date: Mon, 4 Mar 2024 10:00:00 +0000\r\n"
    "Message-ID: <download-bench@example.invalid>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "\r\n";
constexpr std::size_t kBodyLineLength = 76;  // without its CR LF
constexpr std::size_t kShortestLine = 3;     // one character and CR LF

// Line `index` of the body: letters and digits shifted per line, so lines differ.
void AppendBodyLine(std::string& out, std::size_t index, std::size_t length)
{
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t i = 0; i < length; ++i) out += kAlphabet[(index + i) % kAlphabet.size()];
    out += "\r\n";
}

}  // namespace

std::string FixtureMessage(std::size_t size)
{
    if (size < kHeaders.size() + kShortestLine) throw std::invalid_argument("message too small");
    std::string message;
    message.reserve(size);
    message += kHeaders;
    for (std::size_t line = 0; message.size() < size; ++line) {
        const std::size_t left = size - message.size();
        const std::size_t full = kBodyLineLength + 2;
        // The last line takes what is left; a remainder too short for a line shortens this one.
        std::size_t length = left <= full ? left - 2 : kBodyLineLength;
        if (left > full && left - full < kShortestLine) length -= kShortestLine;
        AppendBodyLine(message, line, length);
    }
    return message;
}

std::string RetrWireReply(const std::string& message)
{
    return "+OK " + std::to_string(message.size()) + " octets\r\n" + message + "\r\n.\r\n";
}

void WriteMaildrop(const std::filesystem::path& folder, const std::string& message, int count)
{
    std::filesystem::create_directories(folder);
    char name[32];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(name, sizeof name, "MSG%06d.EML", i);
        std::ofstream file(folder / name, std::ios::binary);
        file.write(message.data(), static_cast<std::streamsize>(message.size()));
        if (!file) throw std::runtime_error("cannot write " + (folder / name).string());
    }
}

}  // namespace bench
