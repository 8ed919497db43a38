/*
 * Turns a SpawnRequest into one posix_spawn call and then follows the child until it is reaped.
 * The constructor prepares descriptors, folder, signals and process group, and leaves either a pid
 * or an error number behind. waitForEnd, reapIfEnded and endGroup share the pid and the reaped
 * flag: a signal goes out only under the mutex and before the reap, because afterwards the kernel
 * may give the id to another process.
 */
#include "platform/Spawn.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace platform {
namespace {

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

void addStandard(SpawnFileActions& actions, int fd, int target, int nullFlags) {
  if (fd >= 0) {
    posix_spawn_file_actions_adddup2(actions.get(), fd, target);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null", nullFlags, 0);
  }
}

}  // namespace

// Rebuilds the pointers from the current texts at each call; they must not outlive this object.
// The closing null marks the end of the vector for posix_spawn.
char** SpawnStrings::vector() {
  pointers_.clear();
  for (QByteArray& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
  return pointers_.data();
}

SpawnStrings environmentWith(const std::vector<std::pair<QString, QString>>& changes) {
  SpawnStrings result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const QByteArray text(*entry);
    const QByteArray name = text.left(text.indexOf('='));
    bool replaced = false;
    // An inherited entry whose name is changed is left out here and added anew below: LANG=C with
    // a change of LANG to de leaves only LANG=de.
    for (const auto& change : changes) replaced = replaced || change.first.toUtf8() == name;
    if (!replaced) result.add(text);
  }
  for (const auto& change : changes) result.add(change.first.toUtf8() + '=' + change.second.toUtf8());
  return result;
}

SpawnedProcess::SpawnedProcess(const SpawnRequest& request) {
  SpawnFileActions actions;
  // The child carries the file actions out in the order they were added, so the duplicates must
  // come before the close from 3 on, which takes their sources away.
  addStandard(actions, request.standardInput, 0, O_RDONLY);
  addStandard(actions, request.standardOutput, 1, O_WRONLY);
  addStandard(actions, request.standardError, 2, O_WRONLY);
  // Nothing else of the program (logs, sockets, other children's pipes).
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  const QByteArray folder = QFile::encodeName(request.workingFolder);
  if (!folder.isEmpty()) posix_spawn_file_actions_addchdir_np(actions.get(), folder.constData());

  SpawnAttributes attributes;
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // exec keeps ignored signals ignored and blocked ones blocked, hence both the defaults and the
  // empty mask.
  for (const int number : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&defaults, number);
  posix_spawnattr_setsigmask(attributes.get(), &none);
  posix_spawnattr_setsigdefault(attributes.get(), &defaults);
  posix_spawnattr_setpgroup(attributes.get(), 0);
  posix_spawnattr_setflags(attributes.get(),
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  const QByteArray program = QFile::encodeName(request.program);
  SpawnStrings argv;
  argv.add(program);
  for (const QString& argument : request.arguments) argv.add(QFile::encodeName(argument));
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.constData(), actions.get(), attributes.get(), argv.vector(), environ);
  // posix_spawn returns its error. pid_ stays -1, which the other methods take as no child.
  if (failed != 0) {
    startError_ = failed;
    return;
  }
  pid_ = pid;
}

SpawnedProcess::~SpawnedProcess() {
  if (pid_ <= 0) return;
  endGroup(SIGKILL);
  waitForEnd();
}

int SpawnedProcess::waitForEnd() {
  {
    std::lock_guard guard(reapMutex_);
    if (pid_ <= 0 || reaped_) return exitCode_;
  }
  // Wait without reaping: the id stays the child's while the group is ended.
  siginfo_t info{};
  // The mutex is free during this wait, so that endGroup can still signal the child.
  while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::lock_guard guard(reapMutex_);
  if (reaped_) return exitCode_;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  // A child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) exitCode_ = 128 + WTERMSIG(status);
  return exitCode_;
}

bool SpawnedProcess::reapIfEnded() {
  {
    std::lock_guard guard(reapMutex_);
    if (pid_ <= 0 || reaped_) return true;
  }
  siginfo_t info{};
  if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT | WNOHANG) != 0) {
    if (errno != ECHILD) return false;
    // Reaped by someone else: nothing left to wait for.
    std::lock_guard guard(reapMutex_);
    reaped_ = true;
    return true;
  }
  // With WNOHANG a child still running also makes waitid return 0; only the zeroed si_pid tells
  // the difference.
  if (info.si_pid == 0) return false;
  waitForEnd();
  return true;
}

bool SpawnedProcess::endGroup(int signal) {
  std::lock_guard guard(reapMutex_);
  if (pid_ <= 0 || reaped_) return false;
  ::kill(-pid_, signal);
  return true;
}

}  // namespace platform
