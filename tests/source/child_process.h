#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test process itself:
// dropping root (root reads folders whatever their permissions) or lowering resource limits.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sourcetest {

// Runs body in a forked child and returns the strings it produced. When prepare (run first in the
// child) answers false, the result is nullopt. An exception in the child is rethrown here as
// std::runtime_error with its message.
std::optional<std::vector<std::string>> RunInChild(const std::function<bool()>& prepare,
                                                   const std::function<std::vector<std::string>()>& body);

// For prepare: makes the child the unprivileged user 65534 when it runs as root. False when root
// cannot give up its rights here.
bool BecomeOrdinaryUser();

// The uid that BecomeOrdinaryUser leaves the child with, for giving it the fixture's files.
unsigned OrdinaryUserId();

}  // namespace sourcetest
