// One publication request to Korvenda: the Quorvane_Import document posted to
// the Korvenda publishing page (one line) and its line in
// publishkorvenda.log.
#pragma once

#include <QString>

namespace actions {

struct KorvendaPublication {
  int groupId = 0;
  QString groupName, projectName, projectCode;
  QString language;     // "EN" ... "DE"
  bool vectorize = false;
  QString pages;        // "1,2,...,n"
  QString skinId, staticLinkId, groupIdText;  // empty unless their use flag is on
  QString from, till, deleteAt;               // "%Y-%m-%d %H:%M" or empty
  bool displayArchive = false, displayIntoArchive = false;
  QString title;
};

// The document; `importNamespace` is Quorvane's import namespace URI.
QString publicationDocument(const QString& importNamespace, const KorvendaPublication& publication);

// The log's header line and one publication's line (each ending in "\n").
QString publicationLogHeader();
QString publicationLogLine(const KorvendaPublication& publication);

// Appends the line to the log at `path` (the header first when the log is
// empty), as ANSI text; false when the log cannot be written.
bool appendPublicationLog(const QString& path, const KorvendaPublication& publication);

}  // namespace actions
