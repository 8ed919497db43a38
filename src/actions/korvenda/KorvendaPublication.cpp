/*
 * Formats a finished KorvendaPublication in two ways: as the XML request and as a tab-separated
 * log line. All values arrive worked out; here they are only escaped, formatted and joined.
 * Appending to the log is the one step that touches the disk.
 */
#include "actions/korvenda/KorvendaPublication.h"

#include "model/xml/XmlText.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

#include <QFile>

namespace actions {

QString publicationDocument(const QString& importNamespace, const KorvendaPublication& p) {
  QString d = platform::formatText(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorvane_Import xmlns=\"%s\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><project_groups><project_group id=\"%i\" "
      "name=\"%s\"><projects><project name=\"%s\" vandrel_identity_id=\"%s\">",
      xmlEscapeCopy(importNamespace), p.groupId, xmlEscapeCopy(p.groupName), xmlEscapeCopy(p.projectName),
      xmlEscapeCopy(p.projectCode));
  // Language, pages, ids and times go in unescaped, since AKorvendaPublish::publication makes them
  // from digits, fixed codes and formatted times. A field that can hold free text needs
  // xmlEscapeCopy, as the names and the title have.
  d += platform::formatText("<korvendapublish language=\"%s\" use_swf=\"%i\" pagenumbers=\"%s\" ", p.language,
                            p.vectorize ? 1 : 0, p.pages);
  // Attributes without a value are still written: a publication without a skin has skin_id="".
  d += platform::formatText("skin_id=\"%s\" ", p.skinId);
  d += platform::formatText("static_link_id=\"%s\" ", p.staticLinkId);
  d += platform::formatText("static_from=\"%s\" ", p.from);
  d += platform::formatText("static_till=\"%s\" ", p.till);
  d += platform::formatText("static_delete=\"%s\" ", p.deleteAt);
  d += platform::formatText("group_id=\"%s\" ", p.groupIdText);
  d += platform::formatText("display_archive=\"%i\" display_into_archive=\"%i\">", p.displayArchive ? 1 : 0,
                            p.displayIntoArchive ? 1 : 0);
  d += platform::formatText("<title>%s</title>", xmlEscapeCopy(p.title));
  d += QStringLiteral("</korvendapublish></project></projects></project_group></project_groups></Quorvane_Import>");
  return d;
}

QString publicationLogHeader() {
  return QStringLiteral("project\tproject code\ttitle\tpublish from\tpublish to\tdelete at\tlanguage\tpages\n");
}

// The eight fields follow the order of publicationLogHeader; a column added to one must be added
// to the other.
QString publicationLogLine(const KorvendaPublication& p) {
  return platform::formatText("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", p.projectName, p.projectCode, p.title, p.from, p.till,
                              p.deleteAt, p.language, p.pages);
}

bool appendPublicationLog(const QString& path, const KorvendaPublication& publication) {
  QFile log(path);
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  QByteArray bytes;
  // Opening for append creates a missing log with size 0, so a new log and an emptied one both get
  // the header.
  if (log.size() == 0) bytes += platform::toAnsi(publicationLogHeader());
  bytes += platform::toAnsi(publicationLogLine(publication));
  // A failed write returns -1 and a short one fewer bytes, so both fail the comparison; flush()
  // brings out errors still held back by buffering.
  return log.write(bytes) == bytes.size() && log.flush();
}

}  // namespace actions
