// Helpers shared by the benchmark programs.
#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QThread>

#include <chrono>

// The pyftpdlib peer of the tests (VANDREL_SOURCE_DIR in the environment overrides the build's source tree).
inline QString ftpPeerScript() {
  const QString source = qEnvironmentVariable("VANDREL_SOURCE_DIR", QStringLiteral(VANDREL_SOURCE_DIR));
  return source + QStringLiteral("/tests/peers/ftp_peer.py");
}

// A file of the source tree (VANDREL_SOURCE_DIR in the environment overrides the build's), empty when unreadable.
inline QByteArray sourceTreeFile(const char* relative) {
  QFile file(qEnvironmentVariable("VANDREL_SOURCE_DIR", QStringLiteral(VANDREL_SOURCE_DIR)) + u'/' +
             QLatin1String(relative));
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// Writes `size` bytes of seeded random data in 1 MiB blocks; returns their md5 (lower-case hex).
inline QByteArray writeRandomFile(const QString& path, qint64 size, quint32 seed) {
  QByteArray block(1 << 20, Qt::Uninitialized);
  QRandomGenerator(seed).fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  QCryptographicHash hash(QCryptographicHash::Md5);
  for (qint64 done = 0; done < size; done += block.size()) {
    file.write(block);
    hash.addData(block);
  }
  return hash.result().toHex();
}

// A positive whole number from the environment (VANDREL_BENCH_*), or `fallback`.
inline int benchSetting(const char* name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  return ok && value > 0 ? value : fallback;
}

// Waits until `condition` holds, looking every `stepMs`; false when `timeoutMs` passed first.
template <class Condition>
bool waitUntil(Condition condition, int timeoutMs, int stepMs = 5) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    QThread::msleep(stepMs);
  }
  return false;
}
