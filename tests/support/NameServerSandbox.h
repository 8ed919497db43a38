// A name server the test controls, seen by getaddrinfo as the only one.
//
// runWithNameServer() runs a test body in a child process with a network and
// a mount namespace of its own: its loopback is up, a FakeNameServer listens
// on 127.0.0.1:53 and /etc/resolv.conf (bound over, in that namespace only)
// names it. The real look-up code then meets a name server that hangs,
// refuses or answers, without touching the machine's own. Making namespaces
// needs root (as in CI); elsewhere the outcome says so and the test skips.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

namespace testsupport {

class FakeNameServer {
 public:
  enum class Mode {
    Hold,        // queries are kept unanswered until the mode changes
    NoSuchName,  // every name is unknown
    Loopback,    // every name is 127.0.0.1 (no IPv6 address)
  };
  FakeNameServer();  // throws std::runtime_error when port 53 cannot be had
  ~FakeNameServer();
  FakeNameServer(const FakeNameServer&) = delete;
  FakeNameServer& operator=(const FakeNameServer&) = delete;

  // Queries held so far are answered in the new mode.
  void setMode(Mode mode);
  int queriesReceived() const { return received_.load(); }

 private:
  struct Query {
    std::string bytes;
    sockaddr_in from;
  };
  void serve();
  void answer(const Query& query, Mode mode) const;

  int socket_ = -1;
  int stop_ = -1;
  std::atomic<int> received_{0};
  std::mutex mutex_;  // guards mode_ and held_
  Mode mode_ = Mode::Hold;
  std::vector<Query> held_;
  std::thread thread_;
};

struct SandboxOutcome {
  enum class Kind { Passed, Failed, Skipped };
  Kind kind;
  std::string text;  // the failure, or why it was skipped
};

// Runs `body` in the sandboxed child; it returns "" when it passed, otherwise
// what failed. A child still running after `timeoutMs` is killed and failed.
SandboxOutcome runWithNameServer(const std::function<std::string(FakeNameServer&)>& body, int timeoutMs = 60'000);
// Fails the running test unless `outcome` passed; skips it when there was no sandbox.
void expectSandboxPassed(const SandboxOutcome& outcome);

}  // namespace testsupport
