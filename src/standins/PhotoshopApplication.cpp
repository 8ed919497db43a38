/*
 * Starts a server process and talks to it in JSON, one line per request and one per reply, over a
 * socket that serves as the child's standard input and output. create finds the program, spawns it
 * and greets it with "hello"; after that the public methods build a request and hand it to call. A
 * broken connection, a timeout or an unreadable reply goes through die, which ends the process
 * before throwing. A reply that merely reports an error throws too, but leaves the process usable.
 * `process_` is the sign of life that checkAlive tests.
 */
#include "standins/PhotoshopApplication.h"

#include "platform/IniProfile.h"
#include "standins/AcrobatSaveAsRegistry.h"
#include "standins/StandinFaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::standin {
namespace {

// 16 MiB, measured on all the bytes waiting in `pending_`, not on a single line.
constexpr qsizetype maxReplyBytes = 16 << 20;
constexpr std::uint32_t quitTimeoutMs = 10'000;
constexpr unsigned long invalidReply = 0x8001010Ful;  // RPC_E_INVALID_DATA

QJsonObject request(const char* name) { return {{QStringLiteral("call"), QLatin1String(name)}}; }

}  // namespace

ActionDescriptor PhotoshopControl::executeAction(std::uint32_t event, const ActionDescriptor& descriptor,
                                                 int dialogMode) {
  const QJsonObject reply = application_->call(QJsonObject{{QStringLiteral("call"), QStringLiteral("execute")},
                                                           {QStringLiteral("event"), charIdText(event)},
                                                           {QStringLiteral("dialog"), dialogMode},
                                                           {QStringLiteral("descriptor"), descriptor.toJson()}});
  // Only the decoding is inside the try, since call has already dealt with its own failures. A
  // reply without "result" decodes to an empty descriptor; a malformed one ends the application.
  try {
    return ActionDescriptor::fromJson(reply.value(QStringLiteral("result")).toObject());
  } catch (const AutomationError& e) {
    application_->die(e.what(), invalidReply);
  }
}

std::unique_ptr<PhotoshopApplication> PhotoshopApplication::create(const QString& classId, IniProfile& registry,
                                                                   const Options& options) {
  const RegistryKey server(registry, QStringLiteral("HKEY_CLASSES_ROOT\\CLSID\\%1\\LocalServer32").arg(classId));
  QString program = server.value(QStringLiteral("@")).value_or(QString());
  // An empty registry value counts as no registration. Only the built-in class has a fallback, and
  // its id is compared without case because the hexadecimal digits of a GUID may be written either
  // way.
  if (program.isEmpty()) {
    if (classId.compare(QLatin1String(photoshopDefaultClassId), Qt::CaseInsensitive) != 0) {
      throw AutomationError("Class not registered", classNotRegistered);
    }
    program = options.defaultProgram;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw AutomationError("Could not make the connection to the server", serverExecFailure);
  }
  SpawnRequest spawn;
  spawn.program = program;
  spawn.standardInput = ends[1];
  spawn.standardOutput = ends[1];
  spawn.standardError = STDERR_FILENO;
  // Once the child has been spawned, this side's copy of ends[1] has to be closed: while it stayed
  // open, recv would not see the end of the stream when the child exits.
  auto process = std::make_unique<SpawnedProcess>(spawn);
  ::close(ends[1]);
  // No application object owns ends[0] yet, so it is closed by hand here; from the constructor on,
  // terminate does that.
  if (!process->started()) {
    ::close(ends[0]);
    throw AutomationError("Server execution failed", serverExecFailure);
  }
  std::unique_ptr<PhotoshopApplication> application(
      new PhotoshopApplication(std::move(process), ends[0], options.callTimeoutMs));
  // The greeting proves that the program speaks the protocol, within the start limit instead of
  // the call limit. Whatever goes wrong is reported as a failed creation, and leaving the function
  // destroys the application and with it the process.
  try {
    application->call(request("hello"), options.startTimeoutMs);
  } catch (const AutomationError& e) {
    throw AutomationError(std::string("Server execution failed: ") + e.what(), serverExecFailure);
  }
  return application;
}

PhotoshopApplication::PhotoshopApplication(std::unique_ptr<SpawnedProcess> process, int socket,
                                           std::uint32_t callTimeoutMs)
    : process_(std::move(process)), socket_(socket), callTimeoutMs_(callTimeoutMs) {}

PhotoshopApplication::~PhotoshopApplication() { terminate(); }

// May be called repeatedly: die, quit and the destructor can follow one another, and the reset
// members turn a second call into a no-op.
void PhotoshopApplication::terminate() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  // Ends the process group if it still runs, and reaps the child.
  process_.reset();
  pending_.clear();
}

pid_t PhotoshopApplication::processId() const { return process_ ? process_->pid() : 0; }

// Ending the process also keeps calls and replies in step: after a timeout, a late answer would
// otherwise be taken for the reply to the next request.
void PhotoshopApplication::die(const std::string& why, unsigned long code) {
  terminate();
  throw AutomationError(why, code);
}

void PhotoshopApplication::checkAlive() const {
  if (!process_) throw AutomationError("The object invoked has disconnected from its clients", serverDisconnected);
}

void PhotoshopApplication::setFlag(int value) {
  QJsonObject flag = request("setFlag");
  flag.insert(QStringLiteral("value"), value);
  call(flag);
}

QStringList PhotoshopApplication::actionNames() {
  QStringList names;
  for (const QJsonValue& name : call(request("actions")).value(QStringLiteral("names")).toArray()) {
    names << name.toString();
  }
  return names;
}

// Does nothing when the process has already ended. The wait is the shorter of the call limit and
// 10 seconds, so the default 600 seconds becomes 10. A failed request is still thrown to the
// caller, but only after the process is gone.
void PhotoshopApplication::quit() {
  if (!process_) return;
  try {
    call(request("quit"), std::min(callTimeoutMs_, quitTimeoutMs));
  } catch (const AutomationError&) {
    terminate();
    throw;
  }
  terminate();
}

PhotoshopControl PhotoshopApplication::makeControl() {
  checkAlive();
  return PhotoshopControl(*this);
}

// A descriptor is a local value that needs no process; the check is there so that making one fails
// on a dead application just as a call does.
ActionDescriptor PhotoshopApplication::makeDescriptor() {
  checkAlive();
  return {};
}

ActionReference PhotoshopApplication::makeReference() {
  checkAlive();
  return {};
}

QJsonObject PhotoshopApplication::call(const QJsonObject& request, std::uint32_t timeoutMs) {
  checkAlive();
  // Real time: the limit is for a real process, whatever clock the program's logic runs on.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Compact JSON escapes line breaks inside strings, so the added newline is the only one and
  // marks the end of the request.
  const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
  for (qsizetype sent = 0; sent < line.size();) {
    // send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a vanished peer into
    // an error return, where SIGPIPE would by default end this program.
    const ssize_t count = ::send(socket_, line.constData() + sent, std::size_t(line.size() - sent), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) die("The server ended before the call", AutomationError::serverFault);
    sent += count;
  }
  qsizetype end = pending_.indexOf('\n');
  while (end < 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) die("The server did not answer in time", callTimedOut);
    pollfd ready{socket_, POLLIN, 0};
    // Waits in slices of at most 60 seconds, which fit poll's int. A slice that runs out or is
    // interrupted goes back to the top, where the time left is worked out afresh.
    const int polled = ::poll(&ready, 1, int(std::min<std::int64_t>(left, 60'000)));
    if (polled < 0 && errno != EINTR) die("The connection to the server failed", AutomationError::serverFault);
    if (polled <= 0) continue;
    char block[65536];
    const ssize_t count = ::recv(socket_, block, sizeof block, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) die("The server ended during the call", AutomationError::serverFault);
    pending_.append(block, count);
    if (pending_.size() > maxReplyBytes) die("The server's reply is too long", invalidReply);
    end = pending_.indexOf('\n');
  }
  // For `{"ok":true}` and its newline, `end` is 11 and 12 bytes are removed; anything behind them
  // stays for the next call.
  const QByteArray replyLine = pending_.left(end);
  pending_.remove(0, end + 1);
  QJsonParseError error;
  const QJsonDocument reply = QJsonDocument::fromJson(replyLine, &error);
  if (error.error != QJsonParseError::NoError || !reply.isObject()) die("The server's reply is malformed", invalidReply);
  const QJsonObject object = reply.object();
  // A missing "ok" counts as an error as well. The code is read as a double because values such as
  // 0x80010108 (2147549448) do not fit a signed 32-bit int.
  if (!object.value(QStringLiteral("ok")).toBool()) {
    throw AutomationError(object.value(QStringLiteral("description")).toString().toStdString(),
                          static_cast<unsigned long>(object.value(QStringLiteral("code")).toDouble()));
  }
  return object;
}

}  // namespace platform::standin
