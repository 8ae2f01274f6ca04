// Clients the engine doesn't share any code with, to judge what it did: boto3 and the rclone
// command.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "testsupport/run.h"

namespace vfs::test {

// Runs a Python script in which `s3` is a boto3 client of the S3 peer at endpoint (path-style,
// us-east-1, the given keys) and `json` is imported; the value is what the script printed as JSON
// on its last line, or the error text of a failed run under "error".
Json boto3(const std::string& endpoint, const std::string& script,
           const std::string& key = "testing", const std::string& secret = "testing");

// Runs the rclone command with rclone.conf at config and an environment without what breaks its
// S3 remotes here (AWS_CA_BUNDLE).
RunResult rcloneCommand(const std::string& config, const std::vector<std::string>& args);

}  // namespace vfs::test
