// Zip archives for the unpacking tests, written by Python's zipfile so that
// they hold names our own writer refuses ("..", absolute paths).
#pragma once

#include "support/ChildProcess.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <zlib.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace actiontest {

// (name, content) in archive order; a name ending in "/" is a folder entry.
using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

inline bool makeZip(const QString& path, const ZipEntries& entries) {
  QJsonArray list;
  for (const auto& [name, content] : entries) list.append(QJsonArray{name, QString::fromLatin1(content)});
  static const char* script = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, content in json.loads(sys.argv[2]):
        info = zipfile.ZipInfo("x", (2024, 5, 6, 7, 8, 10))
        info.filename = name
        z.writestr(info, content.encode("latin-1"))
)";
  const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                               : QStringLiteral("python3");
  const testsupport::ProgramRun run = testsupport::runProgram(
      python, {QStringLiteral("-c"), QString::fromUtf8(script), path,
               QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))},
      {}, 20'000);
  return run.exitCode == 0;
}

// A zip whose `copies` directory entries ("f00.bin", "f01.bin", ...) all
// point at one stored item of `content`: the overlapping-item bomb.
inline QByteArray overlappingZip(const QByteArray& content, int copies) {
  const auto put16 = [](QByteArray& b, std::uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
  const auto put32 = [&](QByteArray& b, std::uint32_t v) {
    put16(b, std::uint16_t(v & 0xFFFF));
    put16(b, std::uint16_t(v >> 16));
  };
  const auto crc = std::uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
  const auto size = std::uint32_t(content.size());
  const auto header = [&](QByteArray& b, std::uint32_t signature) {
    put32(b, signature);
    if (signature == 0x02014b50) put16(b, 20);  // made by
    put16(b, 20);                               // needed
    put16(b, 0);                                // flags
    put16(b, 0);                                // stored
    put32(b, 0x58C63C00);                       // a DOS time in 2024
    put32(b, crc);
    put32(b, size);
    put32(b, size);
    put16(b, 7);  // name length
    put16(b, 0);  // extra
  };
  QByteArray zip;
  header(zip, 0x04034b50);
  zip += "f00.bin" + content;
  const auto centralStart = std::uint32_t(zip.size());
  for (int i = 0; i < copies; ++i) {
    header(zip, 0x02014b50);
    for (int field = 0; field < 4; ++field) put16(zip, 0);  // comment, disk, internal attributes, half of external
    put16(zip, 0);
    put32(zip, 0);  // every entry's data at offset 0
    zip += QStringLiteral("f%1.bin").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
  }
  const auto centralSize = std::uint32_t(zip.size()) - centralStart;
  put32(zip, 0x06054b50);
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, std::uint16_t(copies));
  put16(zip, std::uint16_t(copies));
  put32(zip, centralSize);
  put32(zip, centralStart);
  put16(zip, 0);
  return zip;
}

}  // namespace actiontest
