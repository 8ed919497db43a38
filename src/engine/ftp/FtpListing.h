// Parses directory listings as servers send them for LIST: Unix "ls -l" lines
// and DOS/IIS lines. Lines that fit neither ("total 12", blanks, notices) and
// the entries "." and ".." are skipped.
#pragma once

#include "engine/ftp/FtpTypes.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <vector>

namespace ftp {

// Unix lines without a year mean the most recent such date not later than
// `now` plus one day (servers show the year only for older files).
std::optional<FtpListEntry> parseListLine(const QString& line, const QDateTime& now);
std::vector<FtpListEntry> parseListing(const QByteArray& raw, const QDateTime& now);

}  // namespace ftp
