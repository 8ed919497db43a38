#include "platform/net/HostLookup.h"

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/net/NetError.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::net {
namespace {

std::atomic<int>& runningCount() {
  static std::atomic<int> count{0};
  return count;
}

addrinfo streamHints(int family, int flags) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

NetError resolveError(const QString& host, const QString& reason, int errorNumber) {
  return NetError(NetError::Kind::Resolve, QStringLiteral("cannot resolve %1: %2").arg(host, reason), errorNumber);
}

NetError lookupError(const QString& host, int result, int systemError) {
  return resolveError(host, QString::fromLocal8Bit(gai_strerror(result)), result == EAI_SYSTEM ? systemError : EHOSTUNREACH);
}

// What the look-up thread and its caller share; the last of the two to let
// go frees it, the result included when the caller never took it. Nothing in
// it is Qt's: the thread may still run while the process ends.
struct Lookup {
  Lookup(std::string hostName, std::string serviceName, int family)
      : host(std::move(hostName)), service(std::move(serviceName)), hints(streamHints(family, 0)),
        finishedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  const std::string host;
  const std::string service;
  const addrinfo hints;
  // Written by the thread before `finished`, read by the caller after it.
  AddressList found;
  int result = 0;
  int systemError = 0;
  std::atomic<bool> finished{false};
  // Readable once finished: the caller polls it beside its cancel token.
  const platform::UniqueFd finishedFd;
};

// The look-up of each host name still running, abandoned ones included: a
// later look-up of the same name waits for it instead of starting another
// thread on a name server that hangs. Never destroyed: a look-up thread may
// end after the process's statics are gone.
class RunningHosts {
 public:
  static RunningHosts& instance() {
    static auto* hosts = new RunningHosts;
    return *hosts;
  }
  // `lookup` now runs for its host, or the one still running for it.
  std::shared_ptr<Lookup> claim(const std::shared_ptr<Lookup>& lookup) {
    const std::lock_guard guard(mutex_);
    const auto [entry, claimed] = byHost_.try_emplace(lookup->host, lookup);
    return claimed ? nullptr : entry->second;
  }
  void release(const Lookup& lookup) {
    const std::lock_guard guard(mutex_);
    const auto entry = byHost_.find(lookup.host);
    if (entry != byHost_.end() && entry->second.get() == &lookup) byHost_.erase(entry);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Lookup>> byHost_;  // under mutex_
};

// The host is free again and the look-up's callers wake: the host first,
// so that one that looks again finds it free.
void endLookup(Lookup& lookup) {
  RunningHosts::instance().release(lookup);
  lookup.finished.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(lookup.finishedFd.get(), &one, sizeof one);
}

void runLookup(std::shared_ptr<Lookup> lookup) {
  addrinfo* found = nullptr;
  lookup->result = ::getaddrinfo(lookup->host.c_str(), lookup->service.c_str(), &lookup->hints, &found);
  lookup->systemError = errno;
  lookup->found.reset(found);
  endLookup(*lookup);
  lookup.reset();
  // Only now: a count of 0 means every abandoned look-up has been freed.
  runningCount().fetch_sub(1, std::memory_order_acq_rel);
}

// The addresses when `host` is a numeric address, none when it is a name.
AddressList numericAddresses(const QString& host, const QByteArray& hostBytes, const QByteArray& serviceBytes, int family) {
  const addrinfo hints = streamHints(family, AI_NUMERICHOST);
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(hostBytes.constData(), serviceBytes.constData(), &hints, &found);
  if (result == EAI_NONAME) return nullptr;
  if (result != 0) throw lookupError(host, result, errno);
  return AddressList(found);
}

using Clock = std::chrono::steady_clock;

// Waits until the look-up has finished; throws at `deadline` (none when
// `timeoutMs` is negative) or the cancel.
void awaitLookup(const Lookup& lookup, const QString& host, int timeoutMs, Clock::time_point deadline,
                 const CancelToken& cancel) {
  pollfd fds[2] = {{lookup.finishedFd.get(), POLLIN, 0}, {cancel.fd(), POLLIN, 0}};
  for (;;) {
    int waitMs = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      waitMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left, 0));
    }
    const int ready = ::poll(fds, 2, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw NetError(NetError::Kind::Io, platform::systemErrorText(errno), errno);
    if (fds[1].revents != 0) throw NetError::cancelled();
    if (fds[0].revents != 0 && lookup.finished.load(std::memory_order_acquire)) return;
    if (ready == 0) {
      throw NetError(NetError::Kind::Timeout, QStringLiteral("cannot resolve %1: timed out").arg(host), ETIMEDOUT);
    }
  }
}

}  // namespace

AddressList resolveHost(const QString& host, const QString& service, int family, int timeoutMs, const CancelToken& cancel) {
  if (cancel.raised()) throw NetError::cancelled();
  const QByteArray hostBytes = host.toUtf8();
  const QByteArray serviceBytes = service.toUtf8();
  if (AddressList numeric = numericAddresses(host, hostBytes, serviceBytes, family)) return numeric;

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto lookup = std::make_shared<Lookup>(hostBytes.toStdString(), serviceBytes.toStdString(), family);
  if (!lookup->finishedFd.valid()) throw resolveError(host, platform::systemErrorText(errno), errno);
  // The host's look-up still running (another caller's, or one left behind)
  // is waited for within this one's time-out, then this one starts.
  while (const std::shared_ptr<Lookup> running = RunningHosts::instance().claim(lookup)) {
    awaitLookup(*running, host, timeoutMs, deadline, cancel);
  }
  if (runningCount().fetch_add(1, std::memory_order_acq_rel) >= maxLookupsRunning) {
    runningCount().fetch_sub(1, std::memory_order_acq_rel);
    endLookup(*lookup);
    throw resolveError(host, QStringLiteral("too many look-ups still running"), EAGAIN);
  }
  try {
    std::thread(runLookup, lookup).detach();
  } catch (const std::system_error& error) {
    runningCount().fetch_sub(1, std::memory_order_acq_rel);
    endLookup(*lookup);
    throw resolveError(host, platform::systemErrorText(error.code().value()), error.code().value());
  }
  awaitLookup(*lookup, host, timeoutMs, deadline, cancel);
  if (lookup->result != 0) throw lookupError(host, lookup->result, lookup->systemError);
  return std::move(lookup->found);
}

int lookupsRunning() { return runningCount().load(std::memory_order_acquire); }

}  // namespace platform::net
