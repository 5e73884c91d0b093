#include "msg/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>

namespace msg {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::uint32_t kUtf8CodePage = 65001;
constexpr std::uint32_t kUtf16LeCodePage = 1200;

// iconv's name for a Windows code page number.
std::string IconvName(std::uint32_t codePage)
{
    switch (codePage) {
    case kUtf8CodePage: return "UTF-8";
    case kUtf16LeCodePage: return "UTF-16LE";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 50220:
    case 50221:
    case 50222: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 51949: return "EUC-KR";
    case 52936: return "HZ";
    case 54936: return "GB18030";
    default: break;
    }
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

class Iconv {
public:
    explicit Iconv(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
    ~Iconv()
    {
        if (Valid()) iconv_close(handle_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of bytes; a sequence iconv cannot convert costs `unitSize` bytes and gives U+FFFD.
    std::string Convert(std::string_view bytes, std::size_t unitSize)
    {
        std::string out;
        out.reserve(bytes.size() + bytes.size() / 2);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr - buffer);
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
            // An invalid or cut-off sequence: one replacement, then go on past it.
            out += kReplacement;
            const std::size_t skip = std::min(unitSize, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        return out;
    }

private:
    iconv_t handle_;
};

// One converter per code page and thread, kept for the thread's life: opening one loads (and
// closing the last one unloads) a shared library, which would dominate a small message.
Iconv& ConverterFrom(std::uint32_t codePage)
{
    thread_local std::map<std::uint32_t, std::unique_ptr<Iconv>> converters;
    auto& converter = converters[codePage];
    if (!converter) {
        converter = std::make_unique<Iconv>(IconvName(codePage));
        if (!converter->Valid()) converter = std::make_unique<Iconv>(IconvName(kDefaultCodePage));
    }
    return *converter;
}

}  // namespace

std::string CodePageToUtf8(std::string_view bytes, std::uint32_t codePage)
{
    return ConverterFrom(codePage).Convert(bytes, 1);
}

std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::size_t units = 0;
    while (units * 2 + 1 < bytes.size() && (bytes[units * 2] != 0 || bytes[units * 2 + 1] != 0)) {
        ++units;
    }
    return ConverterFrom(kUtf16LeCodePage).Convert(bytes.substr(0, units * 2), 2);
}

}  // namespace msg
