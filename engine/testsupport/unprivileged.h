// Runs the engine binary as an unprivileged user, so that folder permissions apply to it even
// when the tests run as root (root reads every folder).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testsupport/run.h"

namespace vfs::test {

// The user the engine runs as: "nobody" (65534) when the tests run as root, else the tests' own.
constexpr unsigned kUnprivilegedId = 65534;

// Like runEngine, run as that user: environment entries are added (an empty value removes the
// variable), input is fed on stdin. Folders the engine must write (its data root) must be
// writable by that user: see makeShared.
RunResult runEngineUnprivileged(const std::vector<std::string>& args, const std::string& input,
                                const std::map<std::string, std::string>& env);

// Lets the unprivileged user read, write and enter path (a folder made by the tests).
void makeShared(const std::string& path);

}  // namespace vfs::test
