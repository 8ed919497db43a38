/*
 * Runs a test body in a forked child that has its own network and mounts, next to a small DNS
 * server thread that the body steers. The parent writes a resolv.conf, forks, and reads the
 * child's failure text from a pipe until the end of file or the deadline; the exit code then tells
 * passed, failed and skipped apart. In the child the namespaces must exist before the server binds
 * its port. The body and the server thread share the mode and the held queries under one mutex,
 * and replies are sent outside it.
 */
#include "support/NameServerSandbox.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

// Exit code of a child that could not set up its sandbox, kept apart from the 1 of a failed body.
constexpr int skippedExit = 77;

// Call it before any other system call, which could overwrite errno.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void put16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value >> 8);
  bytes[at + 1] = static_cast<char>(value & 0xff);
}

std::uint16_t get16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]));
}

// Where the question of a query ends (after its type and class); 0 when malformed.
std::size_t questionEnd(const std::string& query) {
  // The name follows the 12-byte header as length-prefixed labels ended by a zero byte; the 5
  // covers that zero, the type and the class. For "a.bc" the walk goes 12, 14, 17 and the result
  // is 22.
  std::size_t at = 12;
  while (at < query.size() && query[at] != 0) at += 1 + static_cast<unsigned char>(query[at]);
  return at + 5 <= query.size() ? at + 5 : 0;
}

// Brings the namespace's loopback up: a new network namespace starts with it down.
std::string loopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errnoText("socket");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  std::string failure;
  if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
    failure = errnoText("SIOCGIFFLAGS");
  } else {
    // The flags just read are kept and two are added, since SIOCSIFFLAGS replaces the whole set.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) failure = errnoText("SIOCSIFFLAGS");
  }
  ::close(fd);
  return failure;
}

// Namespaces of the child's own, where `resolvConf` stands for /etc/resolv.conf.
std::string enterSandbox(const std::string& resolvConf) {
  if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return errnoText("cannot make namespaces");
  // Private first, so the bind below never reaches the machine's own mounts.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errnoText("mount private");
  if (::mount(resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
    return errnoText("bind /etc/resolv.conf");
  }
  return loopbackUp();
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried; on any other failure the rest of the text is dropped.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

[[noreturn]] void runChild(int out, const std::string& resolvConf,
                           const std::function<std::string(FakeNameServer&)>& body) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const std::string setupFailure = enterSandbox(resolvConf);
  if (!setupFailure.empty()) {
    writeAll(out, setupFailure);
    ::_exit(skippedExit);
  }
  std::string failure;
  try {
    // A server that cannot bind its port throws inside the try, and so counts as a failure, not as
    // a skip.
    FakeNameServer server;
    failure = body(server);
  } catch (const std::exception& error) {
    failure = std::string("exception: ") + error.what();
  }
#if defined(__SANITIZE_ADDRESS__)
  // The child ends with _exit, where no leak check runs: look now, while
  // the look-ups the body left still hold what they own.
  if (failure.empty() && __lsan_do_recoverable_leak_check() != 0) failure = "memory leaked (the sanitizer's report is above)";
#endif
  writeAll(out, failure);
  // Look-up threads the body abandoned may still wait: they end with the child.
  ::_exit(failure.empty() ? 0 : 1);
}

}  // namespace

FakeNameServer::FakeNameServer()
    : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), stop_(::eventfd(0, EFD_CLOEXEC)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (socket_ < 0 || stop_ < 0 || ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // The text is built before the closes, which may change errno. The destructor does not run
    // when the constructor throws, so the descriptors are closed here.
    const std::string failure = errnoText("name server on 127.0.0.1:53");
    if (socket_ >= 0) ::close(socket_);
    if (stop_ >= 0) ::close(stop_);
    throw std::runtime_error(failure);
  }
  thread_ = std::thread([this] { serve(); });
}

FakeNameServer::~FakeNameServer() {
  const std::uint64_t one = 1;
  // Makes the eventfd readable, which wakes the poll in serve(). The join must come before the
  // closes, as the thread still uses both descriptors.
  [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
  thread_.join();
  ::close(socket_);
  ::close(stop_);
}

void FakeNameServer::setMode(Mode mode) {
  std::vector<Query> held;
  {
    std::lock_guard lock(mutex_);
    mode_ = mode;
    // A query that serve() queued before this point is taken here; one that comes after it sees
    // the new mode. So none stays behind unanswered when holding ends.
    if (mode != Mode::Hold) held.swap(held_);
  }
  for (const Query& query : held) answer(query, mode);
}

void FakeNameServer::serve() {
  pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    // Stop is looked at first, so pending queries cannot delay the end.
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    Query query{std::string(4096, '\0'), {}};
    socklen_t length = sizeof query.from;
    const ssize_t size = ::recvfrom(socket_, query.bytes.data(), query.bytes.size(), 0,
                                    reinterpret_cast<sockaddr*>(&query.from), &length);
    if (size < 0) continue;
    query.bytes.resize(static_cast<std::size_t>(size));
    // Counted before the mode is looked at, so held queries count too.
    ++received_;
    std::unique_lock lock(mutex_);
    if (mode_ == Mode::Hold) {
      held_.push_back(std::move(query));
      continue;
    }
    const Mode mode = mode_;
    lock.unlock();
    answer(query, mode);
  }
}

void FakeNameServer::answer(const Query& query, Mode mode) const {
  const std::size_t end = questionEnd(query.bytes);
  if (end == 0) return;
  // The last four bytes of the question are its type and class. In Loopback mode another type,
  // such as AAAA, gets a reply with neither an error nor a record: the name exists but has no such
  // address.
  const bool addressWanted = mode == Mode::Loopback && get16(query.bytes, end - 4) == 1;  // type A
  std::string reply = query.bytes.substr(0, end);
  put16(reply, 2, static_cast<std::uint16_t>(0x8180 | (mode == Mode::NoSuchName ? 3 : 0)));  // answer, recursion; rcode
  put16(reply, 4, 1);
  put16(reply, 6, addressWanted ? 1 : 0);
  put16(reply, 8, 0);
  // The reply was cut at the end of the question, so records the query carried after it are gone
  // and this count must be zero.
  put16(reply, 10, 0);
  if (addressWanted) {
    // The question's name (a pointer to offset 12), A, IN, 60 s, 127.0.0.1.
    reply += std::string("\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04\x7f\x00\x00\x01", 16);
  }
  ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&query.from), sizeof query.from);
}

SandboxOutcome runWithNameServer(const std::function<std::string(FakeNameServer&)>& body, int timeoutMs) {
  QTemporaryDir folder;
  const std::string resolvConf = folder.filePath(QStringLiteral("resolv.conf")).toStdString();
  // One long attempt: a held query is answered only when the test says so.
  std::ofstream(resolvConf) << "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {SandboxOutcome::Kind::Failed, errnoText("pipe")};
  const pid_t pid = ::fork();
  if (pid < 0) return {SandboxOutcome::Kind::Failed, errnoText("fork")};
  if (pid == 0) {
    ::close(pipeFds[0]);
    // runChild ends in _exit, so the child does not destroy its copy of `folder`, which would
    // delete the parent's files.
    runChild(pipeFds[1], resolvConf, body);
  }
  ::close(pipeFds[1]);

  // An unset variable reads as 0 and counts as 1; a scale of 3 turns 60000 ms into 180000.
  const int scale = std::max(1, qEnvironmentVariableIntValue("VANDREL_TEST_TIME_SCALE"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) * scale;
  std::string text;
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd waiting{pipeFds[0], POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t size = ::read(pipeFds[0], buffer, sizeof buffer);
    if (size > 0) text.append(buffer, static_cast<std::size_t>(size));
    // A read of 0 means that the write end is closed everywhere, which is why the parent closed
    // its own copy above.
    ended = size == 0 || (size < 0 && errno != EINTR);
  }
  ::close(pipeFds[0]);
  // Killed before the wait, which would otherwise last as long as the child does.
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended) return {SandboxOutcome::Kind::Failed, "the sandboxed child did not end in time: " + text};
  if (WIFEXITED(status) && WEXITSTATUS(status) == skippedExit) return {SandboxOutcome::Kind::Skipped, text};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {SandboxOutcome::Kind::Passed, text};
  if (WIFSIGNALED(status)) text += " (ended by signal " + std::to_string(WTERMSIG(status)) + ")";
  return {SandboxOutcome::Kind::Failed, text};
}

void expectSandboxPassed(const SandboxOutcome& outcome) {
  // GTEST_SKIP returns from this function only; the calling test goes on after the call.
  if (outcome.kind == SandboxOutcome::Kind::Skipped) GTEST_SKIP() << "no name server sandbox: " << outcome.text;
  EXPECT_TRUE(outcome.kind == SandboxOutcome::Kind::Passed) << outcome.text;
}

}  // namespace testsupport
