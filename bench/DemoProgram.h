// The real program on the demo configuration (hot folder -> template -> move
// action -> target) in a home of its own, for the benchmarks that time the
// whole road: files are written beside the hot folder and renamed into it,
// and counted in the target by name.
#pragma once

#include "ArrivalCount.h"
#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

#include <dirent.h>
#include <signal.h>

class DemoProgram {
 public:
  using Clock = std::chrono::steady_clock;

  // `arguments` as the program is started (`-service` or the window's);
  // `environment` added to this process's; `ready` the trace line after
  // which the folder monitor runs (empty: the first line of the trace).
  // `adjust` edits the demo's Vandrel.XML before the start (a copy action instead of the move).
  DemoProgram(const QStringList& arguments, const QProcessEnvironment& environment = {}, const QString& ready = {},
              const std::function<void(QByteArray& xml)>& adjust = {}) {
    // The set-up's greeting stays off stdout, where the benchmark's JSON goes.
    QProcess setup;
    setup.setStandardOutputFile(QProcess::nullDevice());
    setup.start(QStringLiteral(VANDREL_DEMO_SETUP), {home_.path()});
    setup.waitForFinished(60'000);
    useCheckchange(benchSetting("VANDREL_BENCH_SERVICE_CHECKCHANGE", 0));
    if (adjust) editConfiguration(adjust);
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(QStringLiteral("VANDREL_HOME"), home_.path());
    all.insert(environment);
    program_.setProcessEnvironment(all);
    program_.setStandardOutputFile(QProcess::nullDevice());
    program_.start(qEnvironmentVariable("VANDREL_BENCH_SERVICE_PROGRAM", QStringLiteral(VANDREL_PROGRAM)), arguments);
    program_.waitForStarted();
    // Running once the folder monitor has made its first round.
    const QString trace = home_.filePath(QStringLiteral("debugLog.txt"));
    waitUntil([&] {
      QFile file(trace);
      return file.open(QIODevice::ReadOnly) && file.size() > 0 && (ready.isEmpty() || file.readAll().contains(ready.toUtf8()));
    }, 30'000);
    QThread::msleep(1500);
    QDir().mkpath(staging());
  }
  ~DemoProgram() {
    program_.terminate();
    program_.waitForFinished(60'000);
  }
  DemoProgram(const DemoProgram&) = delete;
  DemoProgram& operator=(const DemoProgram&) = delete;

  // The demo waits 2 s for a file to stay unchanged (`checkchange` 2): the
  // issue's rows are measured with the default, 0.
  void useCheckchange(int seconds) const {
    editConfiguration([seconds](QByteArray& xml) {
      xml.replace("checkchange=\"2\"", "checkchange=\"" + QByteArray::number(seconds) + '"');
    });
  }
  void editConfiguration(const std::function<void(QByteArray& xml)>& edit) const {
    QFile file(home_.filePath(QStringLiteral("Vandrel.XML")));
    file.open(QIODevice::ReadOnly);
    QByteArray xml = file.readAll();
    file.close();
    edit(xml);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(xml);
  }

  QString home() const { return home_.path(); }
  qint64 processId() const { return program_.processId(); }
  QString staging() const { return home_.filePath(QStringLiteral("staging")); }
  QString in() const { return home_.filePath(QStringLiteral("demo/In")); }
  QString out() const { return home_.filePath(QStringLiteral("demo/Out")); }
  // In the target (or `folder`), counted by name only: a sorted listing with a stat of each entry, every
  // few milliseconds, slowed the program it was waiting for.
  int delivered(const QString& folder = {}) const {
    const QString counted = folder.isEmpty() ? out() : folder;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(counted).constData()), ::closedir);
    int count = 0;
    while (dir) {
      const dirent* entry = ::readdir(dir.get());
      if (!entry) break;
      if (entry->d_name[0] != '.') ++count;
    }
    return count;
  }

  void write(const QString& name, const QByteArray& content) const {
    QFile file(staging() + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly);
    file.write(content);
  }
  void drop(const QString& name) const { QFile::rename(staging() + QLatin1Char('/') + name, in() + QLatin1Char('/') + name); }

  // How the files of `moveMany` reach the hot folder.
  enum class Drop {
    // Renamed in one by one while the program runs, the clock running: the
    // dropping process works beside the program.
    whileRunning,
    // Renamed in while the program is stopped (SIGSTOP), the clock started
    // as it continues: the files are all in the folder when the road
    // begins, as `mv`'s are when it starts.
    beforeTheClock,
  };

  // Writes `count` files, drops them all at once and waits until the last
  // is in the target; the seconds that took, or a negative number when not
  // every file arrived within 10 minutes.
  double moveMany(int count, const QByteArray& content, Drop drop = Drop::whileRunning) const {
    for (int i = 0; i < count; ++i) write(QStringLiteral("f%1.pdf").arg(i), content);
    ArrivalCount arrivals(out());
    if (drop == Drop::beforeTheClock && !stop()) {
      ::kill(pid_t(processId()), SIGCONT);
      return -1;
    }
    auto begin = Clock::now();
    for (int i = 0; i < count; ++i) this->drop(QStringLiteral("f%1.pdf").arg(i));
    if (drop == Drop::beforeTheClock) {
      begin = Clock::now();
      ::kill(pid_t(processId()), SIGCONT);
    }
    // Listed when the notices count them all, and once a second besides;
    // looked at every millisecond, so the wait adds little to the time.
    auto listed = Clock::now();
    const bool all = waitUntil([&] {
      if (arrivals.count() < count && Clock::now() - listed < std::chrono::seconds(1)) return false;
      listed = Clock::now();
      return delivered() == count;
    }, 600'000, 1);
    if (!all) return -1;
    return std::chrono::duration<double>(Clock::now() - begin).count();
  }

 private:
  // Stops the program and waits until the kernel shows it stopped.
  bool stop() const {
    ::kill(pid_t(processId()), SIGSTOP);
    return waitUntil([&] {
      QFile status(QStringLiteral("/proc/%1/stat").arg(processId()));
      if (!status.open(QIODevice::ReadOnly)) return false;
      const QByteArray line = status.readAll();
      const qsizetype state = line.lastIndexOf(')') + 2;
      return state > 1 && state < line.size() && line[state] == 'T';
    }, 10'000);
  }

  QTemporaryDir home_;
  QProcess program_;
};
