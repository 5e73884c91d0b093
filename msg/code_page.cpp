#include "msg/code_page.h"

#include <iconv.h>
#include <langinfo.h>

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
    case 50220: case 50221: case 50222: return "ISO-2022-JP";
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
    Decoding Convert(std::string_view bytes, std::size_t unitSize)
    {
        Decoding decoding;
        std::string& out = decoding.Utf8;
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
            decoding.Clean = false;
            const std::size_t skip = std::min(unitSize, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(handle_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        return decoding;
    }

private:
    iconv_t handle_;
};

struct Converter {
    std::unique_ptr<Iconv> Handle;
    bool Known = true;  // false: the code page is unknown and Windows-1252 stands in
};

// One converter per code page and thread, kept for the thread's life: opening one loads (and
// closing the last one unloads) a shared library, which would dominate a small message.
Converter& ConverterFrom(std::uint32_t codePage)
{
    thread_local std::map<std::uint32_t, Converter> converters;
    Converter& converter = converters[codePage];
    if (!converter.Handle) {
        converter.Handle = std::make_unique<Iconv>(IconvName(codePage));
        if (!converter.Handle->Valid()) {
            converter.Handle = std::make_unique<Iconv>(IconvName(kDefaultCodePage));
            converter.Known = false;
        }
    }
    return converter;
}

// The 7-bit ISO-2022 and HZ pages: a byte with its high bit set cannot be in them.
bool IsSevenBitCodePage(std::uint32_t codePage)
{
    return (codePage >= 50220 && codePage <= 50229) || codePage == 52936;
}

bool HasHighBit(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
}

}  // namespace

Decoding DecodeCodePage(std::string_view bytes, std::uint32_t codePage)
{
    Converter& converter = ConverterFrom(codePage);
    Decoding decoding = converter.Handle->Convert(bytes, 1);
    if (!converter.Known || (IsSevenBitCodePage(codePage) && HasHighBit(bytes)))
        decoding.Clean = false;
    return decoding;
}

std::string CodePageToUtf8(std::string_view bytes, std::uint32_t codePage)
{
    return DecodeCodePage(bytes, codePage).Utf8;
}

bool IsSingleByteCodePage(std::uint32_t codePage)
{
    switch (codePage) {
    case 932: case 936: case 949: case 950: case 1361: case 20932: case 51932: case 51936:
    case 51949: case 54936: case kUtf8CodePage: case kUtf16LeCodePage: return false;
    default: return !IsSevenBitCodePage(codePage);
    }
}

std::uint32_t AnsiCodePageOfLocale(std::uint32_t lcid)
{
    const std::uint32_t language = lcid & 0x3FF;
    switch (language) {
    case 0x04:  // Chinese: Taiwan, Hong Kong and Macao write traditional characters
        return lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404 ? 950 : 936;
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x1E: return 874;
    case 0x2A: return 1258;
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C: case 0x24: return 1250;
    case 0x1A:  // Croatian and Serbian: Cyrillic Serbian and Bosnian use 1251
        return lcid == 0x0C1A || lcid == 0x1C1A || lcid == 0x201A ? 1251 : 1250;
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44:
    case 0x50: return 1251;
    case 0x08: return 1253;
    case 0x1F: return 1254;
    case 0x0D: return 1255;
    case 0x01: case 0x20: case 0x29: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x00: return 0;
    default: return kDefaultCodePage;
    }
}

std::uint32_t SystemCodePage()
{
    const std::string codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8") return kUtf8CodePage;
    if (codeset.rfind("ISO-8859-", 0) == 0)
        return static_cast<std::uint32_t>(28590 + std::stoul("0" + codeset.substr(9)));
    if (codeset.rfind("CP", 0) == 0 && codeset.size() > 2)
        return static_cast<std::uint32_t>(std::stoul("0" + codeset.substr(2)));
    if (codeset == "EUC-JP") return 51932;
    if (codeset == "EUC-KR") return 51949;
    if (codeset == "GB18030") return 54936;
    if (codeset == "KOI8-R") return 20866;
    return 0;
}

std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::size_t units = 0;
    while (units * 2 + 1 < bytes.size() && (bytes[units * 2] != 0 || bytes[units * 2 + 1] != 0)) {
        ++units;
    }
    // Most names and many strings are ASCII, which needs no converter.
    std::string ascii(units, '\0');
    for (std::size_t i = 0; i < units; ++i) {
        const auto low = static_cast<unsigned char>(bytes[i * 2]);
        if (low >= 0x80 || bytes[i * 2 + 1] != 0)
            return ConverterFrom(kUtf16LeCodePage).Handle->Convert(bytes.substr(0, units * 2), 2).Utf8;
        ascii[i] = static_cast<char>(low);
    }
    return ascii;
}

}  // namespace msg
