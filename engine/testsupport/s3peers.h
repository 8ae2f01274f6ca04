// S3 peers for tests on 127.0.0.1: moto (behaviour), s3rver (checks SigV4 signatures) and a tiny
// HTTP server for answers no real peer gives. Each is started by its constructor and stopped by pid
// when the object goes.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/run.h"

namespace vfs::test {

// A child process serving on a port of 127.0.0.1, with its output in a log file. With
// `listening` (a socket already bound and listening on `port`), the child gets it as its
// descriptor 3 and this object closes its own copy, so no other process can take the port
// between picking and listening.
class PeerProcess {
 public:
  PeerProcess(const std::vector<std::string>& argv, int port, const std::string& log,
              int listening = -1, std::vector<std::string> env = {});
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Empty when the peer answers on its port; else why it doesn't (with the end of its log).
  const std::string& error() const { return m_error; }
  // The child's process id while it runs, else -1.
  int pid() const { return m_pid; }

 private:
  int m_pid = -1;
  std::string m_error;
};

// moto's S3 server (python3 -m moto.server): buckets, objects, CORS, lifecycle, policy,
// versioning, multipart. It accepts any credentials and checks no signature. It serves on a
// socket this process binds and hands over (its web server takes an inherited listening socket).
class MotoServer {
 public:
  MotoServer();
  const std::string& error() const { return m_proc->error(); }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  int port() const { return m_port; }
  int pid() const { return m_proc->pid(); }

 private:
  TempDir m_dir;
  int m_port;
  std::unique_ptr<PeerProcess> m_proc;
};

// s3rver (tools/s3rver, installed by scripts/setup): refuses requests whose SigV4 signature doesn't
// match; access key id and secret are both "S3RVER".
class S3rverServer {
 public:
  S3rverServer();
  const std::string& error() const { return m_proc ? m_proc->error() : m_missing; }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }

 private:
  TempDir m_dir;
  int m_port;
  std::string m_missing;
  std::unique_ptr<PeerProcess> m_proc;
};

struct FakeRequest {
  std::string method;
  std::string target;                                        // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& name) const;
};

struct FakeReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// One HTTP/1.1 answer per connection, from a handler, on a thread of its own.
class FakeHttp {
 public:
  explicit FakeHttp(std::function<FakeReply(const FakeRequest&)> handler);
  ~FakeHttp();
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  std::vector<FakeRequest> requests() const;

 private:
  void serve();
  std::function<FakeReply(const FakeRequest&)> m_handler;
  int m_listenFd = -1;
  int m_wakeFd[2] = {-1, -1};
  int m_port = 0;
  mutable std::mutex m_mu;
  std::vector<FakeRequest> m_seen;
  std::thread m_thread;
};

}  // namespace vfs::test
