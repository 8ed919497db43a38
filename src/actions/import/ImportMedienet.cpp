/*
 * Turns one header file and the media file beside it into deliveries to the destination folder.
 * The header is read once into fields, which are kept in two forms: narrowed for the whole header,
 * and as delivered for building each order's own fields. Untouched copies for selected
 * publications go out first, then a media copy and an XML document per order. The media file is
 * only ever copied, and removed at the end if the action asks for it, so an exception on the way
 * leaves it in place.
 */
#include "actions/import/ImportMedienet.h"

#include "actions/XmlDocument.h"
#include "actions/import/AImport.h"
#include "actions/import/ImportDelivery.h"
#include "actions/import/MedienetHeader.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "engine/copy/TargetNames.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "platform/Paths.h"
#include "platform/TimeFormat.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <set>

namespace actions {
namespace {

constexpr std::size_t dateLimit = 128;
// A job ad is booked for a few orders; a header naming more is refused
// rather than written out as thousands of documents.
constexpr std::size_t maxOrders = 1000;

// Names made of header fields never reach past the destination folder; such
// a header fails at once (a retry would build the same name).
void checkOutputName(const QString& name, const FolderNode& folder) {
  if (!platform::isPlainFileName(name)) throwFail("Illegal target file name '%s' for folder %s", name, folder.path());
}

// Without a client, the namespace of default-constructed client settings is used, so documents can
// still be written.
QString importNamespace(const FlowModel& model) {
  if (const std::shared_ptr<QuorvaneClient> client = model.quorvaneClient()) return client->settings().importNamespace;
  return QuorvaneClientSettings().importNamespace;
}

// The publications of the publication field that the names list selects.
QStringList selectedPublications(const std::vector<medienetFieldType>& fields, const QStringList& names) {
  // Compares without regard to case but keeps the header's spelling, in the header's order. No
  // publication field gives an empty list.
  QStringList selected;
  if (const medienetFieldType* publications = findField(fields, medienetPublicationField)) {
    for (const QString& publication : medienetNames(publications->text)) {
      if (names.contains(publication, Qt::CaseInsensitive)) selected << publication;
    }
  }
  return selected;
}

}  // namespace

void processMedienet(AImport& action, File& file, QByteArrayView buffer, const FolderNode& searchFolder,
                     FolderNode& destination) {
  const qsizetype dot = file.name.lastIndexOf(QLatin1Char('.'));
  // The media name is the header name without its last extension: ad.pdf.txt describes ad.pdf. A
  // dot in first place would leave an empty media name, so it is refused like a missing one.
  if (dot <= 0) throwFail("There must be a . in the filename of a Medienet Header 2.0");
  const QString mediaName = file.name.left(dot);
  const QString mediaPath = searchFolder.path() + mediaName;
  if (!QFileInfo(mediaPath).isFile()) throwAt(mediaPath, "Could not find media file %s", mediaPath);

  // The orders narrow the header's fields as delivered, not as narrowed for
  // the whole header: a value keyed for one order only is not another's.
  std::vector<medienetFieldType> delivered = readMedienetFields(buffer);
  std::vector<medienetFieldType> fields = delivered;
  const QStringList names = medienetNames(action.regex);
  std::vector<medienetOrderType> orders;
  // The names list does double duty: its names are excluded as keys here, and choose the
  // publications copied untouched below. With the list A, an order field of A=111,B=222 yields
  // only order 222.
  narrowFields(fields, names, orders);
  if (orders.size() > maxOrders) throwFail("%s names more than %i orders", file.name, int(maxOrders));

  // Taken once, so that each name and order number dated in this run shows the same moment.
  const QDateTime now = QDateTime::currentDateTime();
  const auto dated = [&](const QString& pattern) { return platform::formatLocalTime(pattern, now, dateLimit); };
  // The replace text is a date pattern that stands in for a missing or empty order number. Both
  // field lists get the dated value, the narrowed one for the original's file name and the
  // delivered one for the orders.
  if (!action.replaceText.isEmpty()) {
    const medienetFieldType* order = findField(fields, medienetOrderField);
    if (!order || order->text.isEmpty()) {
      for (std::vector<medienetFieldType>* list : {&fields, &delivered}) {
        std::erase_if(*list, [](const medienetFieldType& f) { return f.id == medienetOrderField; });
        list->insert(list->begin(), medienetFieldType{medienetOrderField, dated(action.replaceText)});
      }
    }
  }
  for (auto order = orders.rbegin(); order != orders.rend(); ++order) {
    // Must come before buildOrderFields, which copies the number into the order's fields.
    if (order->orderNumber.isEmpty() && !action.replaceText.isEmpty()) order->orderNumber = dated(action.replaceText);
    buildOrderFields(*order, delivered);
  }

  QStringList selected;
  if (action.outputOriginal && findField(fields, medienetPublicationField)) {
    selected = selectedPublications(fields, names);
  }
  if (!selected.isEmpty()) {
    // A copy, because the publication text is cut down to the selected names just for building the
    // file name.
    std::vector<medienetFieldType> named = fields;
    QStringList others;
    for (medienetFieldType& field : named) {
      if (field.id != medienetPublicationField) continue;
      for (const QString& publication : medienetNames(field.text)) {
        if (!selected.contains(publication, Qt::CaseInsensitive)) others << publication;
      }
      field.text = selected.join(QLatin1Char(','));
    }
    debugLog("AImport::processMedienet noutput org : %s , process : %s", selected.join(QLatin1Char(',')),
             others.join(QLatin1Char(',')));
    // The date pattern is formatted before field texts go in, so header text is never read as part
    // of a pattern.
    const QString name = expandFieldIds(dated(action.originalOutputFileName), named);
    // Both names are checked before either file is delivered, so a refused name leaves no half
    // pair behind.
    checkOutputName(name + mediaName, destination);
    checkOutputName(name + file.name, destination);
    deliverImported(action, mediaPath, destination.path(), name + mediaName, false);
    debugLog("AImport::processMedienet %s copy pdf A to %s", mediaPath, destination.path() + name + mediaName);
    deliverImported(action, file.tempName, destination.path(), name + file.name, false);
    // A header without orders is complete once its originals are out. Without selected
    // publications it fails below instead.
    if (orders.empty()) {
      if (action.deleteImported) QFile::remove(mediaPath);
      return;
    }
  }
  if (orders.empty()) throwFail("%s contains no orders (BureauOrdrenummer)", file.name);

  const QString ns = importNamespace(action.ownModel());
  std::set<QString> written;
  for (auto order = orders.rbegin(); order != orders.rend(); ++order) {
    // Uses the order's own fields, so a pattern such as $id1103 gives each order number its own
    // document.
    const QString name = expandFieldIds(dated(action.importFileName), order->fields);
    if (name.isEmpty()) throwFail("Filename is empty string");
    // The last order wins where two orders expand to one name.
    if (!written.insert(name).second) continue;
    checkOutputName(name + QStringLiteral(".xml"), destination);
    const QString documentPath = copyengine::targetPathIn(destination.path(), name + QStringLiteral(".xml"));
    debugLog("AImport::processMedienet %s copy pdf B to %s", mediaPath, destination.path() + name + ".pdf");
    // A copy even when the source is to be deleted, since later orders need the same media file.
    deliverImported(action, mediaPath, destination.path(), name + QStringLiteral(".pdf"), false);
    // The document arrives whole, after its media file.
    if (!platform::writeDelivery(documentPath, medienetDocument(ns, order->fields).toUtf8())) {
      throwAt(documentPath, "Could not open output XML %s", documentPath);
    }
  }
  // Reached only when all orders are written; a failed delivery above has already left by
  // exception.
  if (action.deleteImported) QFile::remove(mediaPath);
}

}  // namespace actions
