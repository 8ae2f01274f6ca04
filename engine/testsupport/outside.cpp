/*
 * Builds command lines for python3 and the rclone command and runs both through runProgram.
 * boto3() then reduces the printed output to one JSON value, while rcloneCommand returns the raw
 * result.
 */
#include "testsupport/outside.h"

namespace vfs::test {

Json boto3(const std::string& endpoint, const std::string& script, const std::string& key,
           const std::string& secret) {
  const std::string prelude =
      "import boto3, json, sys\n"
      "from botocore.config import Config\n"
      "s3 = boto3.client('s3', endpoint_url=sys.argv[1], aws_access_key_id=sys.argv[2],\n"
      "                  aws_secret_access_key=sys.argv[3], region_name='us-east-1',\n"
      "                  config=Config(s3={'addressing_style': 'path'}))\n";
  // The script arrives on stdin ("-"), so endpoint and keys travel as arguments and need no Python
  // quoting.
  RunResult r =
      runProgram({"python3", "-", endpoint, key, secret}, prelude + script + "\n",
                 {{"AWS_CA_BUNDLE", ""}, {"AWS_PROFILE", ""}, {"AWS_CONFIG_FILE", "/dev/null"}});
  if (r.status != 0)
    return Json{
        {"error", r.err.empty() ? "python3 exited with " + std::to_string(r.status) : r.err}};
  std::string last = r.out;
  while (!last.empty() && last.back() == '\n') last.pop_back();
  // Output "note\n{}\n" has lost its final newline by now and leaves "{}"; a single line holds no
  // newline and is kept whole.
  last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
  auto j = parseJson(last);
  if (!j) return Json{{"error", "not JSON: " + r.out}};
  return *j;
}

RunResult rcloneCommand(const std::string& config, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"rclone", "--config", config};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, "", {{"AWS_CA_BUNDLE", ""}});
}

}  // namespace vfs::test
