// Upload and download of 1 GiB through our FTP client against the pyftpdlib
// peer on 127.0.0.1, both passive, md5-checked after each round.
#include "engine/ftp/FileStreams.h"
#include "engine/ftp/FtpClient.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

QString sourceDir() {
  if (qEnvironmentVariableIsSet("VANDREL_SOURCE_DIR")) return qEnvironmentVariable("VANDREL_SOURCE_DIR");
  // build/bench/vandrel_bench -> the source tree two levels up
  return QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().string());
}

QByteArray writeBigFile(const QString& path, qint64 size) {
  QByteArray block(1 << 20, Qt::Uninitialized);
  QRandomGenerator(42).fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  QCryptographicHash hash(QCryptographicHash::Md5);
  for (qint64 done = 0; done < size; done += block.size()) {
    file.write(block);
    hash.addData(block);
  }
  return hash.result().toHex();
}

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
  const QByteArray expected = writeBigFile(dir.filePath(QStringLiteral("big.bin")), size);
  QProcess peer;
  peer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-u"), QStringLiteral("-B"), sourceDir() + QStringLiteral("/tests/peers/ftp_peer.py"),
                                                  QStringLiteral("--root"), dir.filePath(QStringLiteral("server"))});
  if (!peer.waitForReadyRead(10000)) {
    state.SkipWithError("ftp peer did not start");
    return;
  }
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
    if (client.uploadFile(dir.filePath(QStringLiteral("big.bin")), QStringLiteral("big.bin")) != ftp::FtpResult::Ok ||
        client.downloadFile(QStringLiteral("big.bin"), dir.filePath(QStringLiteral("back.bin"))) != ftp::FtpResult::Ok) {
      state.SkipWithError("transfer failed");
      break;
    }
    state.PauseTiming();
    if (md5Of(dir.filePath(QStringLiteral("back.bin"))) != expected) state.SkipWithError("md5 differs");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size * 2);
  client.disconnect();
  peer.kill();
  peer.waitForFinished(2000);
}
BENCHMARK(BM_FtpUploadDownload1GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
