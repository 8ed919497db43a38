// Zip archives for the unpacking tests, written by Python's zipfile so that
// they hold names our own writer refuses ("..", absolute paths).
#pragma once

#include "support/ChildProcess.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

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

}  // namespace actiontest
