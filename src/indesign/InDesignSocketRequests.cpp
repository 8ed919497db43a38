#include "indesign/InDesignSocketRequests.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/socket/SocketFrames.h"
#include "engine/socket/SocketRequestRecords.h"
#include "indesign/CInDesign.h"
#include "indesign/ChangeSet.h"
#include "model/xml/XmlAttributes.h"
#include "model/xml/XmlDocHandle.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <libxml/parser.h>

namespace indesign {

namespace {

// Shared with the worker's work: a request the requester stopped waiting
// for may still be served.
std::shared_ptr<xmlDoc> parseElement(const QByteArray& element) {
  std::shared_ptr<xmlDoc> doc(xmlReadMemory(element.constData(), int(element.size()), nullptr, nullptr,
                                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                              ReleaseWith<xmlFreeDoc>());
  if (!doc || !xmlDocGetRootElement(doc.get())) throwW("Could not read the indesign request");
  return doc;
}

// What one request found out on the worker's thread.
struct WorkerAnswer {
  bool wasOpen = false;
  QString errorText;
  QString warnings;
};

}  // namespace

InDesignSocketRequests::InDesignSocketRequests(std::weak_ptr<CInDesign> worker, InDesignRequestEnvironment environment)
    : worker_(std::move(worker)), environment_(std::move(environment)) {}

void InDesignSocketRequests::handle(SocketRequestRecord& record, const QByteArray& element, QString& replyText) {
  const std::shared_ptr<xmlDoc> doc = parseElement(element);
  xmlNode* request = xmlDocGetRootElement(doc.get());
  const QString projectCode = elementAttribute(request, "vandrel_identity_id").value_or(QString());
  const QString itemCode = elementAttribute(request, "item_alias").value_or(QString());
  const std::optional<StoredInDesignDocument> stored =
      environment_.findItem ? environment_.findItem(itemCode, projectCode) : std::nullopt;
  if (!stored) throwFail("No stored data for itemcode %s projectcode %s", itemCode, projectCode);
  if (!stored->path) throwFail("No path to indesign file stored for itemcode %s projectcode %s", itemCode, projectCode);
  if (!stored->name) throwFail("No name for indesign file stored for itemcode %s projectcode %s", itemCode, projectCode);
  const QString path = *stored->path;
  const QString name = *stored->name;
  // The stored values lead to the document and name the files made beside it.
  if (!QFileInfo(path).isAbsolute() || !platform::isPlainFileName(QFileInfo(path).fileName()) ||
      !platform::isPlainFileName(name)) {
    throwFail("The indesign file stored for itemcode %s projectcode %s is no plain file path", itemCode, projectCode);
  }
  const QString language = stored->language.value_or(QString());
  const std::shared_ptr<CInDesign> worker = worker_.lock();
  if (!worker || !worker->isRunning()) throwW("InDesign is not running");

  auto answer = std::make_shared<WorkerAnswer>();
  auto work = std::make_shared<InDesignRequest>();
  // A query (`open`) asks whether the document is open: "2" closes it, any
  // other value has it opened.
  const std::optional<QString> open = elementAttribute(request, "open");
  const bool closing = open == QLatin1String("2");
  if (open) {
    record.guid = QUuid();
    work->work = [=](CInDesign& inDesign) {
      CInDesignDoc* document = inDesign.getDocument(path, name, projectCode, false);
      answer->wasOpen = document->isOpen();
      if (closing) inDesign.deleteDocument(document);
    };
  } else {
    record.path = makePreviewName(environment_.previewFolder, QStringLiteral("indesign_preview"));
    record.preview = true;
    const QString activationFolder = environment_.activationFolder ? environment_.activationFolder() : QString();
    work->work = [=, previewPath = record.path](CInDesign& inDesign) {
      xmlNode* changeSet = xmlDocGetRootElement(doc.get());
      CInDesignDoc* document = inDesign.getDocument(path, name, projectCode, false);
      // A buffer of the worker's own: the record it was copied from goes on
      // the socket's thread, and the document's next assignment, inside Qt
      // Core where ThreadSanitizer cannot see the reference count, would
      // free a buffer that thread shared.
      document->previewPath = QString(previewPath.constData(), previewPath.size());
      makeChanges(*document, changeSet, language, activationFolder);
      if (!document->errorText.isEmpty()) {
        // One more attempt on a freshly opened document (in a new InDesign
        // when the failure ended the old one).
        debugLog("CInDesign::go error %s", document->errorText);
        document->Close(false);
        inDesign.CreateInstance();
        makeChanges(*document, changeSet, language, activationFolder);
      }
      answer->errorText = document->errorText;
      answer->warnings = document->warnings;
      // No change of a failed set stays in the open document.
      if (!document->errorText.isEmpty()) document->Close(false);
    };
  }
  if (!worker->handleRequest(work, environment_.waitTimeoutMs)) throwW("Error while waiting for indesign");
  if (!work->errorText.isEmpty()) throwW("Vandrel internal error : %s", work->errorText);
  if (closing) {
    replyText += platform::formatText("<document_open>%i</document_open>", answer->wasOpen ? 0 : 1);
  } else if (open) {
    replyText += platform::formatText("<document_ready>%i</document_ready>", answer->wasOpen ? 1 : 0);
    // The worker opens waiting documents when it has nothing else to do.
    worker->wake();
  } else {
    if (!answer->errorText.isEmpty()) throwW("Vandrel internal error : %s", answer->errorText);
    if (!answer->warnings.isEmpty()) {
      replyText += QStringLiteral("<warnings>%1</warnings>").arg(socketlink::xmlEscape(answer->warnings));
    }
  }
}

}  // namespace indesign
