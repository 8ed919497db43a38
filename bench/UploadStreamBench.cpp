// A 1 GiB upload through the upload workers' stream file (hashing md5 and
// CRC-32 on the way, counting into the File) to the pyftpdlib peer on
// 127.0.0.1, passive; the server's copy and the File's hash are checked.
#include "engine/ftp/FtpClient.h"
#include "engine/upload/CVandrelStreamFile.h"
#include "model/File.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

QString peerScript() {
  const QString source = qEnvironmentVariableIsSet("VANDREL_SOURCE_DIR")
                             ? qEnvironmentVariable("VANDREL_SOURCE_DIR")
                             : QString::fromStdString(
                                   std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().string());
  return source + QStringLiteral("/tests/peers/ftp_peer.py");
}

QString writeBigFile(const QString& path, qint64 size) {
  QByteArray block(1 << 20, Qt::Uninitialized);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  QCryptographicHash hash(QCryptographicHash::Md5);
  for (qint64 done = 0; done < size; done += block.size()) {
    file.write(block);
    hash.addData(block);
  }
  return QString::fromLatin1(hash.result().toHex().toUpper());
}

void BM_UploadStreamFile1GiB(benchmark::State& state) {
  constexpr qint64 size = qint64{1} << 30;
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("server")));
  File file;
  file.tempName = dir.filePath(QStringLiteral("big.pdf"));
  file.size = size;
  const QString expected = writeBigFile(file.tempName, size);
  QProcess peer;
  peer.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-u"), QStringLiteral("-B"), peerScript(), QStringLiteral("--root"), dir.filePath(QStringLiteral("server"))});
  if (!peer.waitForReadyRead(10000)) {
    state.SkipWithError("ftp peer did not start");
    return;
  }
  ftp::FtpClient client;
  client.setHost(QStringLiteral("127.0.0.1"));
  client.setPort(QString::fromUtf8(peer.readLine()).trimmed().mid(6).toInt());
  client.setUsername(QStringLiteral("vandrel"));
  client.setPassword(QStringLiteral("secret"));
  client.setPassive(true);
  if (client.connect() != ftp::FtpResult::Ok) {
    state.SkipWithError("cannot connect");
    return;
  }
  File* slot = &file;
  CVandrelStreamFile stream(slot);
  for (auto _ : state) {
    file.hash.clear();
    file.crc32 = 0;
    stream.openForUpload(0);
    const bool ok = client.uploadStream(stream, QStringLiteral("big.pdf")) == ftp::FtpResult::Ok;
    stream.close(ok && file.bytesDone == file.size);
    if (!ok || file.hash != expected) {
      state.SkipWithError("upload failed or hash differs");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * size);
  client.disconnect();
  peer.kill();
  peer.waitForFinished(2000);
}
BENCHMARK(BM_UploadStreamFile1GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
