// The upgrade check and download, on a thread of its own: the version text
// on the maker's software account ("quorvaneversion.txt") is compared with
// the program's own; when it differs, "vandrel.zip" is downloaded into the
// folder "vandrel_upgrade" of the program folder and checked against the
// SHA-256 that a file the operator names holds (a second channel: the
// maker's web page, a mail), before anything else is done with it. A file
// whose checksum differs, or that cannot be checked, is deleted. Nothing is
// ever unpacked: the verified file stays where it lies for the operator.
// Downloads are capped while they arrive: the version text at
// versionFileLimit, the zip at the size the server announced and at
// Setup::maxDownloadBytes.
// stop() aborts the running FTP operation and joins the thread.
#pragma once

#include "engine/ftp/FtpTypes.h"
#include "engine/support/SupportFtpAccount.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class ByteStage;

namespace ftp {
class FtpClient;
}

class UpgradeDownload {
 public:
  static constexpr std::uint64_t defaultMaxDownloadBytes = 512ull * 1024 * 1024;
  static constexpr std::uint64_t versionFileLimit = 64 * 1024;
  struct Setup {
    SupportFtpAccount account;
    QString programFolder;
    QString programVersion;
    // The file holding the SHA-256 of vandrel.zip in hex, as its first word
    // (profile "Support", "upgradesha256file"); empty: none.
    QString checksumFile;
    // The largest zip accepted, announced or sent.
    std::uint64_t maxDownloadBytes = defaultMaxDownloadBytes;
  };
  struct Reports {
    std::function<void(const QString&)> line;     // a status line, from the thread
    std::function<void(int)> progress;            // percent of the download, from the thread
    // From the thread, last: the verified file ("" when none).
    std::function<void(const QString&)> finished;
  };

  UpgradeDownload(Setup setup, Reports reports);
  ~UpgradeDownload();
  UpgradeDownload(const UpgradeDownload&) = delete;
  UpgradeDownload& operator=(const UpgradeDownload&) = delete;

  void start();
  // Waits for the thread to end by itself.
  void wait();
  void stop();
  // The steps on the calling thread: the verified file, or empty.
  QString run();

  // The SHA-256 of a file in lower-case hex; empty when it cannot be read.
  static QString sha256OfFile(const QString& path);
  // The first word of the checksum file when it is 64 hex digits (lower case); empty otherwise.
  static QString expectedChecksum(const QString& checksumFile);

 private:
  QString steps(ftp::FtpClient& client);
  QString verified(const QString& zip);
  // `remote` into the file `local`, refused while it arrives past `limit` bytes.
  static ftp::FtpResult download(ftp::FtpClient& client, const QString& remote, const QString& local,
                                 std::uint64_t limit, ByteStage* stage);
  void line(const QString& text);

  Setup setup_;
  Reports reports_;
  std::atomic<bool> abort_ = false;
  std::mutex clientLock_;
  ftp::FtpClient* client_ = nullptr;  // under clientLock_
  std::thread thread_;
};
