/*
 * Runs one socket request from its XML payload to the written reply. sendData opens the data
 * connection, parses the payload and lets dispatch choose a handler by element name. A "guid"
 * request streams the bytes of a file that an earlier request recorded, while the others collect
 * XML in replyText_, which is sent whole. Both ways set replyLength_ first, then send the header
 * that announces it, then count bytesSent_ up to it. Handlers report failure by throwing, and
 * sendErrorReply turns that into error XML as long as no header has gone out.
 */
#include "engine/socket/SocketSendData.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "engine/socket/SocketPackageCopy.h"
#include "engine/socket/SocketRequestRecords.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/XmlString.h"
#include "platform/Clock.h"
#include "platform/GuiChannel.h"
#include "platform/Paths.h"
#include "platform/Owned.h"
#include "platform/TextCodec.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace {

// GUI codes of the monitor list's socket rows.

using XmlDoc = Owned<xmlDoc, xmlFreeDoc>;

QString tagName(const xmlNode* element) {
  return QString::fromUtf8(reinterpret_cast<const char*>(element->name));
}

bool isTag(const xmlNode* element, const char* name) {
  return tagName(element).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// xmlGetProp returns a copy that the caller must free, so the pointer goes straight into
// takeXmlString. Callers read an empty optional as a missing attribute, which is not the same as
// an empty value.
std::optional<QString> attribute(xmlNode* element, const char* name) {
  return takeXmlString(xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
}

// Level 0 and format 0 write the element and its subtree without added indentation, so the text
// inside reaches the InDesign handler or the PDF editor unchanged.
QByteArray elementXml(xmlNode* element) {
  xmlBuffer* buffer = xmlBufferCreate();
  xmlNodeDump(buffer, element->doc, element, 0, 0);
  // QByteArray copies the content here, so the buffer can be freed before the return.
  const QByteArray bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return bytes;
}

// The first child that carries content: whitespace and comments between the
// wrapper and its request do not count.
xmlNode* firstContentChild(xmlNode* element) {
  for (xmlNode* child = element->children; child; child = child->next) {
    if (child->type == XML_COMMENT_NODE) continue;
    if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) continue;
    // Text that is not blank is returned too; dispatch then finds that it is not an element and
    // sends no reply.
    return child;
  }
  return nullptr;
}

// One parse without network access and without expanding entities; null
// when the text is not well-formed (the context then holds the error).
XmlDoc parseOnce(xmlParserCtxt& context, const QByteArray& payload) {
  // The two NO flags only stop libxml2 from printing to stderr; the error is still recorded in the
  // context for parseRequest to report.
  return XmlDoc(xmlCtxtReadMemory(&context, payload.constData(), static_cast<int>(payload.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// The request with its attribute values made well-formed (a raw "&", "<"
// or quote inside a value), read and written back as the link's ANSI text.
QByteArray repairedPayload(const QByteArray& payload) {
  QString text = platform::fromAnsi(payload);
  repairAttributeValues(text);
  return platform::toAnsi(text);
}

// Parses the request; when it is not well-formed, parses it again with its
// attribute values repaired.
XmlDoc parseRequest(const QByteArray& received) {
  const Owned<xmlParserCtxt, xmlFreeParserCtxt> context(xmlNewParserCtxt());
  if (!context) throwFail("Could not init MSXML %x", 0);
  // The received bytes are tried untouched first, so a well-formed request never goes through the
  // ANSI conversion, which could alter characters.
  if (XmlDoc doc = parseOnce(*context, received)) return doc;
  const QByteArray payload = repairedPayload(received);
  // xmlCtxtReadMemory resets the context, so the same one serves the second parse and afterwards
  // holds only that parse's error.
  if (XmlDoc doc = parseOnce(*context, payload)) {
    debugLog("CSocketSendData::sendData the request was read after its attribute values were repaired");
    return doc;
  }
  // The error belongs to the context and describes the repaired text, so the source line below is
  // taken from payload and not from received.
  const xmlError* error = xmlCtxtGetLastError(context.get());
  const long line = error ? error->line : 0;
  const long column = error ? error->int2 : 0;
  const QString reason = error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
  const QList<QByteArray> lines = payload.split('\n');
  const QString sourceLine = line >= 1 && line <= lines.size() ? QString::fromUtf8(lines[line - 1]).trimmed() : QString();
  throwFail("Error reading XML: code 0x%x line %li pos %li Reason : %s complete line %s", error ? error->code : 0,
          line, column, reason, sourceLine);
}

}  // namespace

// services is kept by reference and must outlive this object. dataPort_ is built from frame_, not
// from the moved-from parameter, which relies on frame_ being declared before dataPort_.
CSocketSendData::CSocketSendData(socketlink::RequestFrame frame, QString host, const SocketLinkServices& services,
                                 int connectTimeoutMs)
    : frame_(std::move(frame)),
      host_(std::move(host)),
      dataPort_(QString::number(frame_.dataPort)),
      services_(services),
      connectTimeoutMs_(connectTimeoutMs) {
  socketlink::savePackageCopy(services_.packagesFolder, QStringLiteral("ReadSocket"), frame_.payload);
}

// The window was given this object's address as the row's key, so the row is withdrawn here while
// the members still exist. The message also goes out for requests that never showed a row.
CSocketSendData::~CSocketSendData() {
  debugLog("CSocketSendData::~CSocketSendData()");
  if (platform::guiChannel().hasWindow()) platform::guiChannel().send(platform::GuiMessage::removeRow, this);
}

void CSocketSendData::sendData() {
  try {
    // The connection comes before the parse, so that even an unreadable request can be answered
    // with error XML. When connecting itself fails, the error is only logged, because there is no
    // open socket to answer on.
    if (frame_.dataPort == 0 || !connectData()) {
      throwW("Error conneting to %s : %s", host_, dataPort_);
    }
    // The nodes handed to dispatch point into this document, so it has to live until dispatch
    // returns.
    const XmlDoc doc = parseRequest(frame_.payload);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) throwFail("Could not get root doc element");
    // One tick back, so that the time elapsed since startTick_ is at least 1 even within the same
    // tick, and a rate can be divided by it.
    startTick_ = platform::tickCount() - 1;
    dispatch(root);
    debugLog("dataSocket.ConnectTo(%s,%s,", host_, dataPort_);
  } catch (const CWException& failure) {
    sendErrorReply(failure);
  }
  dataSocket_.close();
}

// Network errors become a plain false here, because sendData catches only CWException. aborted_
// lets abort() end an attempt that is still waiting.
bool CSocketSendData::connectData() {
  try {
    dataSocket_ = platform::net::Socket::connect(host_, dataPort_, AF_INET, connectTimeoutMs_, aborted_);
    dataSocket_.setKeepAlive();
    return true;
  } catch (const platform::net::NetError& failure) {
    debugLog("CSocketSendData data connection: %s", QString::fromUtf8(failure.what()));
    return false;
  }
}

bool CSocketSendData::writeToPeer(const char* bytes, qsizetype size, QString* failure) {
  try {
    dataSocket_.writeAll(bytes, static_cast<std::size_t>(size), writeTimeoutMs, aborted_);
    return true;
  } catch (const platform::net::NetError& error) {
    if (failure) *failure = QString::fromUtf8(error.what());
    return false;
  }
}

// The log line comes first, so the failure is recorded even when the component can no longer be
// told.
void CSocketSendData::sendErrorReply(const CWException& failure) {
  writelog("Senddata error : %s", failure.message());
  if (!dataSocket_.isOpen() || aborted_.raised()) return;
  if (headerSent_) {
    // The header announced other data; error XML in its place would be read
    // as that data. Ending the connection early tells the component instead.
    debugLog("CSocketSendData::sendData error after the reply header, connection closed at %llu bytes",
             static_cast<unsigned long long>(bytesSent_.load()));
    return;
  }
  setReplyData(socketlink::errorReplyXml(failure.code() + 100, failure.message()));
  // This runs inside sendData's catch block, so an exception from the header write has to be
  // stopped here or it would leave sendData.
  try {
    sendReply(true);
    const bool written = writeToPeer(replyBytes_);
    socketlink::savePackageCopy(services_.packagesFolder, QStringLiteral("WriteErrorSocket"), replyBytes_);
    debugLog("CSocketSendData::sendData error write %lu %llu", written ? replyBytes_.size() : 0, replyLength_.load());
  } catch (const CWException& e) {
    debugLog("CSocketSendData::sendData error reply not written: %s", e.message());
  }
}

// Unwraps "Quorvanedll" by calling itself on the first content child. An element with an unknown
// name still gets an answer: with no guid in the record the text is "<comdll></comdll>", 17 bytes.
void CSocketSendData::dispatch(xmlNode* element) {
  if (isTag(element, "Quorvanedll")) {
    xmlNode* child = firstContentChild(element);
    if (child && child->type == XML_ELEMENT_NODE) dispatch(child);
    return;
  }
  // Returns before the shared ending below, since the reply to a guid is the file's bytes and not
  // "<comdll>" text.
  if (isTag(element, "guid")) {
    handleGuid(element);
    return;
  }
  arrivalTime_ = QDateTime::currentDateTimeUtc();
  if (isTag(element, "file")) {
    handleFile(element);
  } else if (isTag(element, "screenshot")) {
    handleScreenshot();
  } else if (isTag(element, "indesign")) {
    if (!services_.requests) throwW("InDesign is not available");
    services_.requests->handleInDesign(record_, elementXml(element), replyText_);
  } else if (isTag(element, "information")) {
    if (services_.supportInfo) replyText_ += socketlink::xmlEscape(services_.supportInfo());
  }
  if (!record_.guid.isNull()) {
    replyText_ += QStringLiteral("<guid>%1</guid>").arg(record_.guid.toString(QUuid::WithoutBraces));
  }
  replyText_ += QStringLiteral("</comdll>");
  // The record is stored before the reply leaves, because the component may come back with the
  // guid as soon as it has read it.
  if (services_.requests) services_.requests->addChangeRequest(record_);
  setReplyData(replyText_);
  sendReply(false);
  writeReplyData();
}

// Second step of a fetch: an earlier reply named the guid, and this request collects the file
// recorded under it.
void CSocketSendData::handleGuid(xmlNode* element) {
  const std::optional<QString> text = attribute(element, "text");
  if (!text) throwW("Guid Error in comm");
  const QUuid guid = QUuid::fromString(text->trimmed());
  std::optional<SocketRequestRecord> found;
  // Malformed text parses to a null guid. Records of "edit" requests are stored with a null guid,
  // so a null one is never looked up.
  if (!guid.isNull() && services_.requests) found = services_.requests->findRequest(guid);
  if (!found) throwW("Guid Error 2 in comm");
  // Takes over the whole record, including the status and text set by the earlier "file" request,
  // which sendReply puts into this reply's header.
  record_ = *found;
  arrivalTime_ = QDateTime::currentDateTimeUtc();
  showRow();
  QFile file(record_.path);
  if (record_.path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    debugLog("No file in socket temporary folder with name %s (guid %s) - is this a regular file download?",
             record_.path, record_.guid.toString(QUuid::WithoutBraces));
    throwW("Could not find a file with guid %s", *text);
  }
  replyLength_ = static_cast<std::uint64_t>(file.size());
  sendReply(false);
  writeFileData(file);
}

// Fills the record and sends no file bytes; the component fetches them later by guid. Each check
// throws before a header is sent, so a refusal reaches the component as error XML.
void CSocketSendData::handleFile(xmlNode* element) {
  const std::optional<QString> md5 = attribute(element, "md5");
  if (!md5) throwW("No md5 attribute in file element");
  if (md5->size() != 32) throwW("md5 value must be 32 characters long");
  md5_ = *md5;
  const std::optional<SocketFileEntry> entry = services_.files ? services_.files->findByMd5(md5_) : std::nullopt;
  if (!entry || entry->path.isEmpty()) throwW("Vandrel does not have a file with this md5");
  record_.path = entry->path;
  record_.name = entry->name;
  record_.folder = entry->folder;
  record_.projectCode = entry->projectCode;

  // A missing or non-numeric status becomes 0, which counts as no status given.
  const int status = attribute(element, "status").value_or(QString()).toInt();
  const std::optional<QString> folder = attribute(element, "folder");
  if (folder && !(services_.hotFolders && services_.hotFolders->hasFolder(*folder))) {
    throwW("%s does not exist in Vandrel", *folder);
  }
  std::optional<SocketWaitAction> waitAction;
  if (status != 0) {
    if (!folder) throwW("Status attribute requires a folder attribute");
    // hotFolders cannot be null here: with a folder present, the check above has already thrown if
    // the service was missing.
    waitAction = services_.hotFolders->findWaitAction(*folder, status);
  }
  // For "report.pdf" the dot is at 6 and mid(7) gives "pdf". A name without a dot is used whole.
  const qsizetype dot = record_.name.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? record_.name : record_.name.mid(dot + 1);

  const std::optional<QString> action = attribute(element, "action");
  if (!action) throwW("No action attribute in file element");
  record_.text = attribute(element, "filename").value_or(QString());

  if (action->compare(QLatin1String("download"), Qt::CaseInsensitive) == 0) {
    record_.status = extension.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ? 3 : 4;
  } else if (action->compare(QLatin1String("edit"), Qt::CaseInsensitive) == 0) {
    if (!waitAction) throwW("Package does not identify a wait action in Vandrel");
    if (waitAction->destinationIsFtp) {
      throwW("Package identifies an action with FTP target folder, target folder cannot be FTP");
    }
    // The name comes from the file in work; it must not lead out of the folder.
    if (!platform::isPlainFileName(record_.name)) throwW("%s is not a plain file name", record_.name);
    if (!services_.pdfEditor) throwW("PDF text replacement is not available");
    const QString target = platform::joinPath(waitAction->destinationFolder, record_.name);
    const QString warnings = services_.pdfEditor->changeText(record_.path, target, elementXml(element));
    // With a null guid dispatch leaves out the "<guid>" element, so the component gets no guid to
    // fetch the edited file by.
    record_.guid = QUuid();
    if (!warnings.isEmpty()) replyText_ += QStringLiteral("<warnings>%1</warnings>").arg(socketlink::xmlEscape(warnings));
  }
}

void CSocketSendData::handleScreenshot() {
  record_.name = QStringLiteral("Screenshot");
  record_.path = makePreviewName(services_.tempFolder, record_.name);
  record_.preview = true;
  showRow();
  // A remote request must not close another program's window, so a running
  // screen saver is left alone.
  debugLog("screenshot request: no window of another program is closed");
  // The tests run in this order so that the folder exists before the capture writes into it. A
  // failure is only logged; a later guid request then fails because the file cannot be opened.
  if (!services_.captureScreenshot || services_.tempFolder.isEmpty() || !platform::ensureFolder(services_.tempFolder) ||
      !services_.captureScreenshot(record_.path)) {
    debugLog("screenshot request: no main window to capture, no picture for guid %s",
             record_.guid.toString(QUuid::WithoutBraces));
  }
}

void CSocketSendData::showRow() {
  if (platform::guiChannel().hasWindow()) platform::guiChannel().send(platform::GuiMessage::showSocketRow, this);
}

void CSocketSendData::setReplyData(const QString& text) {
  replyBytes_ = text.toUtf8();
  // Counts UTF-8 bytes, not characters: "ä" adds 2. The header must announce what is really
  // written.
  replyLength_ = static_cast<std::uint64_t>(replyBytes_.size());
}

// replyLength_ must be final before this call. The record's text goes along only with a status
// other than 0 and never with an error.
void CSocketSendData::sendReply(bool error) {
  const std::uint32_t status = error ? socketlink::errorStatus : static_cast<std::uint32_t>(record_.status);
  const QByteArray text = error || status == 0 ? QByteArray() : platform::toAnsi(record_.text);
  const QByteArray header = socketlink::encodeReplyHeader(replyLength_, status, text);
  // Set before the write, since a failed write may already have delivered part of the header, and
  // error XML must not follow it.
  headerSent_ = true;
  if (!writeToPeer(header)) throwFail("Error writing to socket");
}

// Writes in pieces so that bytesSent_ moves on for the window's row: 20000 bytes go out as 8092,
// 8092 and 3816.
void CSocketSendData::writeReplyData() {
  while (bytesSent_ < replyLength_) {
    const qsizetype piece = static_cast<qsizetype>(std::min<std::uint64_t>(replyLength_ - bytesSent_, replyPiece));
    if (QString failure; !writeToPeer(replyBytes_.constData() + bytesSent_, piece, &failure)) {
      throwW("Writecomm returned -1, error %s", failure);
    }
    bytesSent_ += static_cast<std::uint64_t>(piece);
    debugLog("sockey transfered %llu", bytesSent_.load());
  }
  socketlink::savePackageCopy(services_.packagesFolder, QStringLiteral("WriteSocket"), replyBytes_);
}

void CSocketSendData::writeFileData(QFile& file) {
  QByteArray block(fileBlock, Qt::Uninitialized);
  // Never more than the header announced, even when the file grows meanwhile.
  while (bytesSent_ < replyLength_) {
    const qint64 wanted = static_cast<qint64>(std::min<std::uint64_t>(replyLength_ - bytesSent_, fileBlock));
    const qint64 count = file.read(block.data(), wanted);
    // End of file and a read error both end the loop; the check after it tells a short file from a
    // complete one.
    if (count <= 0) break;
    if (QString failure; !writeToPeer(block.constData(), count, &failure)) {
      throwW("Writecomm returned -1, error %s", failure);
    }
    bytesSent_ += static_cast<std::uint64_t>(count);
    debugLog("dataSocket.WriteComm %lu", count);
  }
  // The header is already out, so this exception makes sendErrorReply end the connection without
  // sending error XML.
  if (bytesSent_ < replyLength_) throwAt(file.fileName(), "Could not read the whole file %s", file.fileName());
}
