#pragma once
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace fuzz {

// Writes input to a connected socket while reading the answers, then half-closes it; returns
// everything the peer sent until it closed. A peer that closes early (QUIT) takes no more input.
std::string Converse(const base::UniqueFd& client, std::string_view input);

}  // namespace fuzz
