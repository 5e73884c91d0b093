#pragma once
// Message files of every kind the bridge serves, each with the lines a client must receive for it,
// written out by hand from the serving rules: content up to the first NUL, lines cut at CR LF, lone
// CR and lone LF, CR LF after every line, "." doubled at a line start, one empty line added, then
// "."; a UTF-8 mark dropped, UTF-16 decoded to UTF-8, other bytes as they stand; an EMLX file's
// count line and property list left out.

#include <filesystem>
#include <string>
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

// What a client hands on for a message: the wire lines with the closing "." removed and the
// doubled leading "." undone, each line ended by lineEnd.
std::string Received(const MessageFixture& fixture, const std::string& lineEnd);
// The same for a TOP reply that covers the whole body: it has no added empty line before ".".
std::string ReceivedByTop(const MessageFixture& fixture, const std::string& lineEnd);

}  // namespace e2e
