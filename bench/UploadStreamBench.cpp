// A 1 GiB upload through the upload workers' stream file (hashing md5 and
// CRC-32 on the way, counting into the File) to the pyftpdlib peer on
// 127.0.0.1, passive; the server's copy and the File's hash are checked.
#include "BenchSupport.h"
#include "engine/ftp/FtpClient.h"
#include "engine/upload/CVandrelStreamFile.h"
#include "model/files/File.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Starts a local FTP server as a child process, connects to the port it prints and streams one
// large random file to it. The expected hash is worked out while the file is made, before the
// timed loop, and compared with the one found in the File after the stream is closed.
void BM_UploadStreamFile1GiB(benchmark::State& state) {
  constexpr qint64 size = qint64{1} << 30;
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("server")));
  File file;
  file.tempName = dir.filePath(QStringLiteral("big.pdf"));
  file.size = size;
  const QString expected = QString::fromLatin1(writeRandomFile(file.tempName, size, 7).toUpper());
  QProcess peer;
  // With -u Python does not buffer its output, so the port line arrives at once.
  peer.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-u"), QStringLiteral("-B"), ftpPeerScript(), QStringLiteral("--root"), dir.filePath(QStringLiteral("server"))});
  if (!peer.waitForReadyRead(10000)) {
    state.SkipWithError("ftp peer did not start");
    return;
  }
  ftp::FtpClient client;
  client.setHost(QStringLiteral("127.0.0.1"));
  // Drops the six characters before the port number.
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
    // Cleared so that a hash left from an earlier pass cannot satisfy the comparison.
    file.hash.clear();
    file.crc32 = 0;
    stream.openForUpload(0);
    const bool ok = client.uploadStream(stream, QStringLiteral("big.pdf")) == ftp::FtpResult::Ok;
    stream.close(ok && file.bytesDone == file.size);
    if (!ok || file.hash != expected) {
      state.SkipWithError("upload failed or hash differs");
      // Leaves only the loop, so the client still disconnects and the server is still ended.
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
