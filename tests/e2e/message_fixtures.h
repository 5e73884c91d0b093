#pragma once
// Message files of every kind the bridge serves, each with the lines a client must receive for it,
// written out by hand from the serving rules: lines cut at CR LF, lone CR and lone LF, CR LF after
// every line, "." doubled at a line start, one empty line added, then "."; a UTF-8 mark dropped,
// UTF-16 decoded to UTF-8, other bytes (NUL included) as they stand; an EMLX file's count line and
// property list left out.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct MessageFixture {
    std::string fileName;
    std::string fileBytes;
    // What follows "+OK n octets\r\n" on the wire, the closing ".\r\n" included.
    std::string wire;
};

// Served with the file type "*.EML".
const std::vector<MessageFixture>& EmlFixtures();
// Served with the file type "*.EMLX".
const std::vector<MessageFixture>& EmlxFixtures();

// Writes every fixture into folder.
void WriteFixtures(const std::vector<MessageFixture>& fixtures, const std::filesystem::path& folder);

// The fixture whose file is at path.
const MessageFixture& FixtureAt(const std::vector<MessageFixture>& fixtures,
                                const std::filesystem::path& path);

// The size that LIST, STAT and RETR's "+OK n octets" must give for a message sent as wire (what
// follows the "+OK" line, ".\r\n" included): the octets a client keeps, the doubled dots undone.
std::int64_t ExactSize(std::string_view wire);

// What a client hands on for a message: the wire lines with the closing "." removed and the
// doubled leading "." undone, each line ended by lineEnd.
std::string Received(const MessageFixture& fixture, const std::string& lineEnd);
// The same for a TOP reply that covers the whole body: it has no added empty line before ".".
std::string ReceivedByTop(const MessageFixture& fixture, const std::string& lineEnd);

}  // namespace e2e
