// The names an upload gives to remote files: the time-stamped name of an
// upload to Quorvane's FTP server, the backup name of a replaced remote file
// and the versioned names of overwrite modes 4 and 5.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// "hh_mm_ss_ms_ddMM_yyyy_<name>" of the local time; characters above 255
// become spaces.
QString quorvaneUploadName(const QString& fileName, const QDateTime& localTime = QDateTime::currentDateTime());

// ".VandrelBackup/<name with .yyMMdd_hhmmss before its extension>".
QString remoteBackupName(const QString& uploadName, QChar separator,
                         const QDateTime& localTime = QDateTime::currentDateTime());

// The first versioned name (version 1, 2, ...) that `exists` does not know:
// the name part, the version text of `pattern`, the extension. A pattern
// without "$version" gives its first candidate without asking.
QString versionedName(const QString& uploadName, const QString& pattern, const std::function<bool(const QString&)>& exists,
                      const QDateTime& localTime = QDateTime::currentDateTime());

// The remote name as the server gets it: '?' becomes a space. Anything but a
// plain name (separators, "." or "..", control characters) is refused with a
// CWException, so no upload leaves its target folder.
QString remoteNameFor(const QString& uploadName);
