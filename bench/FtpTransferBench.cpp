// Upload and download of 1 GiB through our FTP client against the pyftpdlib
// peer on 127.0.0.1, both passive, md5-checked after each round.
#include "BenchSupport.h"
#include "engine/ftp/FileStreams.h"
#include "engine/ftp/FtpClient.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Reads the file through the hash in pieces, so the 1 GiB copy is never held in memory whole; the
// digest is returned as hex, the form it is compared in below.
QByteArray md5Of(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(&file);
  return hash.result().toHex();
}

void BM_FtpUploadDownload1GiB(benchmark::State& state) {
  constexpr qint64 size = qint64{1} << 30;
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("server")));
  const QByteArray expected = writeRandomFile(dir.filePath(QStringLiteral("big.bin")), size, 42);
  // Declared after the folder and so destroyed before it: on the early returns the QProcess
  // destructor ends the peer while its root still exists.
  QProcess peer;
  // Python's -u leaves its output unbuffered, so the line with the port comes through the pipe at
  // once; -B keeps it from writing bytecode files.
  peer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-u"), QStringLiteral("-B"), ftpPeerScript(),
                                                  QStringLiteral("--root"), dir.filePath(QStringLiteral("server"))});
  if (!peer.waitForReadyRead(10000)) {
    state.SkipWithError("ftp peer did not start");
    return;
  }
  // The port is what follows the first six characters of the peer's first line.
  const int port = QString::fromUtf8(peer.readLine()).trimmed().mid(6).toInt();
  ftp::FtpClient client;
  client.setHost(QStringLiteral("127.0.0.1"));
  client.setPort(port);
  client.setUsername(QStringLiteral("vandrel"));
  client.setPassword(QStringLiteral("secret"));
  client.setPassive(true);
  if (client.connect() != ftp::FtpResult::Ok) {
    state.SkipWithError("cannot connect");
    return;
  }
  for (auto _ : state) {
    // The download runs only after a successful upload, since it fetches that same file back.
    if (client.uploadFile(dir.filePath(QStringLiteral("big.bin")), QStringLiteral("big.bin")) != ftp::FtpResult::Ok ||
        client.downloadFile(QStringLiteral("big.bin"), dir.filePath(QStringLiteral("back.bin"))) != ftp::FtpResult::Ok) {
      state.SkipWithError("transfer failed");
      break;
    }
    // Hashing 1 GiB takes time of its own, so it stays off the clock.
    state.PauseTiming();
    if (md5Of(dir.filePath(QStringLiteral("back.bin"))) != expected) state.SkipWithError("md5 differs");
    state.ResumeTiming();
  }
  // Each round counts twice the size, once up and once down: 2 GiB.
  state.SetBytesProcessed(state.iterations() * size * 2);
  client.disconnect();
  peer.kill();
  peer.waitForFinished(2000);
}
BENCHMARK(BM_FtpUploadDownload1GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
