// The crash report's real zip and upload: the zip writer packs the dump with
// the logs and data files, our FTP client sends the zip to the dump server.
#pragma once

#include "app/crash/CrashReport.h"
#include "app/zip/ZipWriter.h"

#include <QTemporaryDir>

#include <memory>

class ZipFtpCrashReportUploader final : public CrashReportUploader {
 public:
  static constexpr int uploadAttempts = 5;

  bool createZip(const QString& zipPath) override;
  AddResult addFile(const QString& path, const QString& nameInZip, qint64 skipBytes) override;
  AddResult addBytes(const QString& nameInZip, const QByteArray& content) override;
  bool closeZip() override;
  bool upload(const QString& path, const DumpServerSettings& server, platform::Event& stop,
              const ListLine& list, const Progress& progress) override;

 private:
  std::unique_ptr<zip::ZipWriter> zip_;
  std::unique_ptr<QTemporaryDir> scratch_;
};
