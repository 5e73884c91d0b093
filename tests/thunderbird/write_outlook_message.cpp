// Writes an Outlook message for the Thunderbird test, which is in Python and has no .msg writer:
// write_outlook_message FILE.msg SERVED writes the tests' typical message with one 3,000-byte
// attachment to FILE.msg and the MIME message it converts to, as the bridge serves it, to SERVED.

#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "msg/convert.h"
#include "tests/msg/msg_builder.h"

namespace {

void WriteFile(const char* path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_outlook_message FILE.msg SERVED\n");
        return 2;
    }
    try {
        const std::string outlook = msgfixture::WriteMsg(msgfixture::TypicalMessage(1, 3000));
        WriteFile(argv[1], outlook);
        WriteFile(argv[2], msg::ConvertMsg(outlook, "outlook.msg").Mime);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_outlook_message: %s\n", error.what());
        return 1;
    }
    return 0;
}
