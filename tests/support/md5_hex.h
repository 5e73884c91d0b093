#pragma once
// The MD5 digest in lower-case hex, as APOP sends it. Any thread.

#include <string>

namespace testsupport {

std::string Md5Hex(const std::string& text);

}  // namespace testsupport
