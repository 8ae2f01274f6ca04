// Runs the vantrelfs binary in tests.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vfs::test {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the engine binary with args, feeding input on stdin; env entries are added
// (an empty value removes the variable).
RunResult runEngine(const std::vector<std::string>& args, const std::string& input = "",
                    const std::map<std::string, std::string>& env = {});
// The same for any program (argv[0] looked up in PATH).
RunResult runProgram(const std::vector<std::string>& argv, const std::string& input = "",
                     const std::map<std::string, std::string>& env = {});

// A fresh temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Sets an environment variable for the life of the object (empty value: unset), restoring the old
// value.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string m_name;
  bool m_had = false;
  std::string m_old;
};

// A free TCP port of 127.0.0.1 (the kernel's pick, released for a peer to take); 0 on failure.
int freePort();
// Whether something accepts connections on that port of 127.0.0.1.
bool listensOn(int port);

// Process ids of every running process whose command line starts with the given word list.
std::vector<int> processesMatching(const std::string& needle);

// The whole content of a file ("" when it can't be read).
std::string slurp(const std::string& path);

}  // namespace vfs::test
