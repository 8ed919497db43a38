/*
 * Builds the XML import texts by joining string pieces, so nothing but the code itself balances
 * the tags. Each document begins with importDocumentStart, which leaves the root open for its
 * caller to close. The status and metadata documents share itemStart and itemEnd, while the
 * forwarded and custom view documents write whole groups and their own closing tags. The functions
 * keep no state and send nothing.
 */
#include "actions/import/QuorvaneImportDocument.h"

#include "model/xml/XmlText.h"

namespace actions {
namespace {

const QLatin1String schemaInstance("http://www.w3.org/2001/XMLSchema-instance");

QString escaped(const QString& text) { return xmlEscapeCopy(text); }

// Every value goes in with one arg() call: a value that holds "%1" is
// never taken for a place of a later value.

// From `<project_group ...>` to the item's start tag.
QString itemStart(const ImportItem& item) {
  // Leaves five elements open, from project_group down to item, so text added next lands inside
  // the item until itemEnd closes them.
  return QStringLiteral("<project_group id=\"%1\" name=\"%2\"><projects><project name=\"%3\" vandrel_identity_id=\"%4\">"
                        "<items><item item_alias=\"%5\" status=\"%6\">")
      .arg(QString::number(item.groupId), escaped(item.groupName), escaped(item.projectName),
           escaped(item.projectCode), escaped(item.itemCode), QString::number(item.status));
}

// Closes seven elements: the five of itemStart, then project_groups and the root, which the caller
// must have opened. It can therefore end a document only once.
const QLatin1String itemEnd("</item></items></project></projects></project_group></project_groups></Quorvane_Import>");

}  // namespace

QString importDocumentStart(const QString& importNamespace) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorvane_Import xmlns=\"%1\" xmlns:xsi=\"%2\">")
      .arg(escaped(importNamespace), schemaInstance);
}

QString statusDocument(const QString& importNamespace, const ImportItem& item) {
  return importDocumentStart(importNamespace) + QStringLiteral("<project_groups>\n") + itemStart(item) + itemEnd;
}

// Writes a whole group per item, because itemEnd would close the root after the first one. Two
// items of one project give two groups with the same id; an empty vector leaves project_groups
// without a group.
QString forwardedStatusDocument(const QString& importNamespace, const std::vector<ImportItem>& items) {
  QString text = importDocumentStart(importNamespace) + QStringLiteral("<project_groups>\n");
  for (const ImportItem& item : items) {
    text += QStringLiteral("<project_group id=\"%1\" name=\"%2\"><projects><project name=\"%3\" "
                           "vandrel_identity_id=\"%4\"><items><item item_alias=\"%5\" status=\"%6\" "
                           "rawstatuschange=\"1\"></item></items></project></projects></project_group>\n")
                .arg(QString::number(item.groupId), escaped(item.groupName), escaped(item.projectName),
                     escaped(item.projectCode), escaped(item.itemCode), QString::number(item.status));
  }
  return text + QStringLiteral("</project_groups></Quorvane_Import>");
}

QString metadataDocument(const QString& importNamespace, const ImportItem& item,
                         const std::vector<std::pair<int, QString>>& properties) {
  QString text = importDocumentStart(importNamespace) + QStringLiteral("<project_groups>") + itemStart(item);
  // Without properties the item_properties element is left out, not written empty.
  if (!properties.empty()) {
    text += QStringLiteral("<item_properties>\n");
    for (const auto& [id, data] : properties) {
      // The extra argument belongs to the control character form of stored texts: code 1 goes out
      // as "_57345_", from 57344 + 1.
      text += QStringLiteral("<item_property item_property_id=\"%1\" data=\"%2\"/>\n")
                  .arg(QString::number(id), xmlEscapeCopy(data, true));
    }
    text += QStringLiteral("</item_properties>");
  }
  return text + itemEnd;
}

QString customViewProjectDocument(const QString& importNamespace, const CustomViewProject& project) {
  // Place %3 stands twice, so the project code fills both the name and the identity. Pages 3 to 12
  // give pages="3-12".
  return importDocumentStart(importNamespace) +
         QStringLiteral("<project_groups>\n<project_group id=\"%1\" name=\"%2\"><projects><project name=\"%3\" "
                        "vandrel_identity_id=\"%3\"><customviews><customview id=\"%4\"><areas><area id=\"%5\" "
                        "pages=\"%6-%7\"/></areas></customview></customviews></project></projects></project_group>"
                        "</project_groups></Quorvane_Import>")
             .arg(QString::number(project.groupId), escaped(project.groupName), escaped(project.projectCode),
                  QString::number(project.customViewId), QString::number(project.areaId),
                  QString::number(project.firstPage), QString::number(project.lastPage));
}

}  // namespace actions
