/*
 * Talks to the Quorvane server for the engine: polls for updates, posts documents and checks the
 * login. A request holds requestLock_, gets its path from openFile() and goes out through
 * session_. Replies to polls, metadata requests and postUpdate() are read by documents_, whose
 * result code drives the status, the login flags and the copy in packages_. Network and program
 * errors are caught in the request methods and become status text and a return value, while
 * postXML() throws to its caller. Its documents go out behind those waiting in queue_, so their
 * order holds.
 */
#include "engine/quorvane/QuorvaneClient.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/MessageBox.h"
#include "model/settings/ModelServices.h"
#include "model/xml/XmlText.h"
#include "engine/CPolling.h"
#include "engine/quorvane/QuorvaneRequestPath.h"
#include "model/settings/ModelServices.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace {

constexpr int timeoutErrorCode = 12002;

QString agentText(const QuorvaneClientSettings& s) {
  return platform::formatText("Vandrel;%s;%s;%s;%s;%lu", s.buildText, s.programFolder, s.computerName, s.userName,
                              static_cast<unsigned long>(::getpid()));
}

QString replyText(const QByteArray& body) { return QString::fromUtf8(body); }

// The reply without its tags, for the status pane and the user log.
QString stripXmlTags(const QString& text) {
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  return QString(text).remove(tags);
}

// The worker hooks hold the bare scheduler pointer, so the scheduler must outlive whatever keeps
// them. With no scheduler they stay unset, and with no backup folder backupProjectsFile does too.
QuorvaneDocumentHooks documentHooks(const QuorvaneClientSettings& s, CPolling* scheduler) {
  QuorvaneDocumentHooks hooks;
  hooks.computerName = s.computerName;
  hooks.projectsFile = platform::joinPath(s.programFolder, QStringLiteral("Projects.XML"));
  if (!s.backupFolder.isEmpty()) hooks.backupProjectsFile = platform::joinPath(s.backupFolder, QStringLiteral("Projects.XML"));
  hooks.afterNewProjects = s.afterNewProjects;
  hooks.uploadConfirmed = s.uploadConfirmed;
  if (scheduler != nullptr) {
    hooks.stopWorkers = [scheduler] { scheduler->stopThreads(true, true); };
    hooks.suspendWorkers = [scheduler] { scheduler->suspendAll(); };
    hooks.resumeWorkers = [scheduler] { scheduler->resumeAll(); };
  }
  return hooks;
}

}  // namespace

QString QuorvaneClient::errorText(QuorvaneError error) {
  static const char* const texts[] = {"No error",
                                      "Error posting",
                                      "Quorvane returned illegal xml",
                                      "HTTP request failed with a statuscode",
                                      "No connection to the Quorvane server",
                                      "Quorvane did not return a package receipt when Vandrel posted data",
                                      "No uploaded files have got uploadconfirmation from Quorvane",
                                      "One or more illegal files have been uploaded to Quorvane",
                                      "No connction to VandrelCom.dll"};
  if (error >= 0 && error < int(std::size(texts))) return QString::fromLatin1(texts[error]);
  return QString();
}

// The parts are built from settings_, not from the parameter, which has been moved from by then.
// This needs settings_ declared ahead of them in the class, as members are initialised in
// declaration order.
QuorvaneClient::QuorvaneClient(QuorvaneClientSettings settings, ModelServices& services, CPolling* scheduler)
    : settings_(std::move(settings)),
      runState_(services.flowModel.sharedRunState()),
      scheduler_(scheduler),
      documents_(services.quorvaneDocumentParts(), documentHooks(settings_, scheduler)),
      queue_(services.dataFileWriter, settings_.dbFilesFolder, settings_.maxQueuedRejections),
      packages_(settings_.packagesFolder),
      sms_(settings_.sms) {}

QuorvaneClient::~QuorvaneClient() = default;

// The status has its own mutex instead of requestLock_, so a reader gets a copy at once even while
// a request waits on the server.
QString QuorvaneClient::statusText() const {
  std::lock_guard lock(statusMutex_);
  return statusText_;
}

void QuorvaneClient::setStatus(const QString& text) {
  std::lock_guard lock(statusMutex_);
  statusText_ = text;
}

// Builds the session at first use and after a reset, with the endpoint and agent text of that
// moment. The predicate reads its flags when it is called, so a stop or a cancelled connect shows
// up in a session that already exists. A cancel wins over allowWhileStopped_.
CVandrelInternetSession& QuorvaneClient::session() {
  if (!session_) {
    session_ = std::make_unique<CVandrelInternetSession>(agentText(settings_), settings_.endpoint, [this] {
      return !connectCancelled_.load() && (runState_->processingRunning.load() || allowWhileStopped_.load());
    });
  }
  return *session_;
}

void QuorvaneClient::closeConnection() {
  std::lock_guard request(requestLock_);
  session_.reset();
}

// Throws when processing is stopped, unless connect() has set allowWhileStopped_; the callers
// catch this and show the message as status. The returned path is for session().get() or post(),
// while the log gets the separate traced form.
QString QuorvaneClient::openFile(const QString& status, const QString& script, const QString& extraQuery) {
  const bool allowed = [this] { return runState_->processingRunning.load() || allowWhileStopped_.load(); }();
  if (!allowed) throwW("User pressed disconnect");
  connectionState_ = connecting;
  setStatus(status);
  const QuorvaneRequestPath path =
      QuorvaneRequestPath::build(settings_.endpoint, script, extraQuery, platform::tickCount());
  debugLog("CPolling::openFile %s:%i %s", settings_.endpoint.hostname, settings_.endpoint.port, path.traced);
  session();
  return path.path;
}

// Must run under requestLock_, as its callers do, because it may destroy the session. After a
// timeout the next request starts on a new session; other errors keep the present one.
void QuorvaneClient::reportInternetError(const InternetError& e, const char* where) {
  writelog("%s in %s, error no : %lu", e.message(), QString::fromLatin1(where), static_cast<unsigned long>(e.code()));
  if (e.timedOut() || e.code() == timeoutErrorCode) session_.reset();
  connectionState_ = failed;
  setStatus(e.message());
}

// Separates results that show an accepted login from the three that do not. An unreadable reply or
// an HTTP error is no refusal either, so noteAuthenticated() then leaves the flags as they were.
bool QuorvaneClient::understood(int result) const {
  return result != quorvaneNotAuthenticated && result != quorvaneUnreadable && result != quorvaneHttpError;
}

void QuorvaneClient::noteAuthenticated(int result) {
  if (!understood(result)) return;
  authenticated_ = true;
  if (loginRefused_.exchange(false)) writelog("Quorvane accepts the username/password again");
}

void QuorvaneClient::authenticationFailed() {
  authenticated_ = false;
  // Stopped workers would otherwise be started again by the next pass.
  loginRefused_ = true;
  if (scheduler_ != nullptr) scheduler_->stopThreads(true, true);
  writelog("The username/password combination is not correct!");
  setStatus(QStringLiteral("The username/password combination is not correct!"));
  connectionState_ = refused;
}

// Sends nothing, despite its name: the full report goes to the debug log and a short line to the
// ordinary one. The text is joined on after formatting, so percent signs in a server reply are not
// taken for format codes.
void QuorvaneClient::postQuorvaneError(QuorvaneError error, const QString& text) {
  const QString report = platform::formatText("Error %lu : %s\n", static_cast<unsigned long>(error), errorText(error)) + text;
  debugLog("CPolling::postQuorvaneError %s", report);
  // A trace line alone would hide the fault from the operator.
  writelog("Quorvane error %i: %s", int(error), errorText(error));
}

// Fetches an update, from a local package file when localFile is given and from the server
// otherwise, and has documents_ read it. The return value speaks of the transfer: false after an
// exception, an incomplete reply or a status of 300 and above, but true for a refused login or
// unreadable XML, which show in the status instead.
bool QuorvaneClient::getupdate(const QString& localFile, bool fromUpdate) {
  debugLog("CPolling::getupdate()");
  std::lock_guard request(requestLock_);
  bool success = true;
  for (int round = 0; round < 2; ++round) {
    int result = quorvaneUnreadable;
    try {
      HttpReply reply;
      const bool local = !localFile.isEmpty();
      if (local) {
        setStatus(QStringLiteral("Reading local folder..."));
        const QString path = QFileInfo(localFile).isAbsolute()
                                 ? localFile
                                 : platform::joinPath(platform::joinPath(settings_.programFolder,
                                                                         QStringLiteral("Incoming_Packages")),
                                                      localFile);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
          reply.body = file.readAll();
          file.close();
          // The package is already in memory, so the file is removed before its contents are
          // applied; after a failed delete the package is still processed.
          if (!QFile::remove(path)) {
            writelog("Could not delete package %s from local folder, package will probably be processed again", path);
          }
        } else {
          writelog("Could not open package %s from local folder", path);
        }
        // Dresses the file as an HTTP reply so that the code below serves both sources: a file of
        // 500 bytes gives status 200 with contentLength and received both 500.
        reply.status = 200;
        reply.contentLength = reply.received = reply.body.size();
      } else {
        QString query;
        const QString digest = documents_.projectsDigest();
        // Tells the server what is held here: a known digest goes out as projectmd5, and
        // getupdate=1 is added while no projects count as loaded. connect() and a refused
        // postXMLFile() clear that mark and so bring getupdate=1 into the next query.
        if (!digest.isEmpty()) query += QStringLiteral("&projectmd5=") + digest;
        if (!documents_.projectsLoaded()) query += QStringLiteral("&getupdate=1");
        const QString path = openFile(QStringLiteral("Connecting to Quorvane server"), QStringLiteral("default.rez"), query);
        reply = session().get(path, {QStringLiteral("Accept-Encoding: gzip")});
        if (reply.status == 407) throwW("Proxy server requires authentication");
        setStatus(QStringLiteral("Reading from Quorvane server"));
      }
      // The name also decides whether a copy is saved: the cases below change or clear it, and an
      // empty name saves nothing. HTTP errors and incomplete replies keep this default, so their
      // bodies are saved as well.
      QString name = QStringLiteral("QuorvaneUpdatePackage");
      const QString text = replyText(reply.body);
      if (reply.complete()) {
        if (reply.status < 300) {
          result = documents_.read(reply.body, fromUpdate);
          noteAuthenticated(result);
          switch (result) {
            case quorvaneUpdate:
              name = QStringLiteral("QuorvaneUpdate");
              connectionState_ = connected;
              debugLog("recieved QuorvaneElement package in getupdate size %i", int(reply.body.size()));
              break;
            case quorvanePackage:
              connectionState_ = connected;
              setStatus(local ? QStringLiteral("Retrieved package from local folder")
                              : QStringLiteral("Retrieved package from Quorvane"));
              debugLog("recieved PackageElement package in getupdate size %i", int(reply.body.size()));
              break;
            case quorvaneNotAuthenticated:
              authenticationFailed();
              break;
            case quorvaneUnreadable:
              setStatus(QStringLiteral("Could not parse XML from Quorvane"));
              name = QStringLiteral("ERROR");
              debugLog("recieved Error_Read in getupdate size %i", int(reply.body.size()));
              postQuorvaneError(illegalXml, platform::formatText(
                                       "Quorvane returned illegal xml when getting update \nQuorvane reply:\n%s", text));
              break;
            default:
              connectionState_ = connected;
              setStatus(QStringLiteral("No updates from Quorvane"));
              name.clear();
          }
        } else {
          const QString error =
              platform::formatText("Cannot get update from server, HTTP error %d error", int(reply.status));
          writelog("%s", error);
          writelog("Quorvane returned error %s", text);
          connectionState_ = failed;
          setStatus(error);
          postQuorvaneError(httpStatus, platform::formatText(
                                   "Quorvane returned HTTP statuscode %i when getting update \nQuorvane reply:\n%s",
                                   int(reply.status), text));
          success = false;
        }
      } else {
        connectionState_ = failed;
        setStatus(platform::formatText("Error retriving data from Quorvane, statuscode %lu",
                                       static_cast<unsigned long>(reply.status)));
        writelog("Error retriving data from Quorvane, only %i bytes read of total %i bytes", int(reply.received),
                 int(reply.contentLength));
        success = false;
      }
      if (!name.isEmpty() && !reply.body.isEmpty()) packages_.savePackageFile(name, reply.body, true);
    } catch (const InternetError& e) {
      reportInternetError(e, "Getupdate");
      success = false;
      break;
    } catch (const CWException& e) {
      setStatus(e.message());
      success = false;
      break;
    }
    // New projects call for a second request, built from what documents_ now holds. The round
    // check allows one repeat, so a server that answers with projects each time cannot hold
    // requestLock_ endlessly.
    if (result == quorvaneUpdate && round == 0 && runState_->processingRunning.load()) {
      debugLog("CPolling::getupdate received new projects, getting update again");
      continue;
    }
    break;
  }
  debugLog("getupdate() finish %i", success ? 1 : 0);
  return success;
}

// Asks for the metadata of one item and lets documents_ read the answer, passing file through. An
// empty body counts as failure, and unlike in getupdate() a reply is saved only when the login was
// refused.
bool QuorvaneClient::getMetaData(const QString& projectCode, const QString& itemCode, int requestType, File* file) {
  debugLog("CPolling::getMetaData %i", requestType);
  std::lock_guard request(requestLock_);
  try {
    // The codes are cut to 1000 characters before they are encoded, so the cut cannot split an
    // escape sequence; the encoded text may be longer.
    const QString query = QStringLiteral("&projectcode=") + urlEncodeValue(projectCode.left(1000)) +
                          QStringLiteral("&itemcode=") + urlEncodeValue(itemCode.left(1000)) +
                          QStringLiteral("&requesttype=") + QString::number(requestType);
    const QString path = openFile(QStringLiteral("Connecting to Quorvane server"), QStringLiteral("xmlexport.rez"), query);
    const HttpReply reply = session().get(path, {QStringLiteral("Accept-Encoding: gzip")});
    if (!reply.complete() || reply.body.isEmpty()) {
      writelog("Error retriving data from Quorvane, only %i bytes read of total %i bytes", int(reply.received),
               int(reply.contentLength));
      return false;
    }
    const QString text = replyText(reply.body);
    if (reply.status >= 300) {
      const QString error = platform::formatText("Cannot get update from server, HTTP error %d error", int(reply.status));
      writelog("%s", error);
      writelog("Quorvane returned error %s", text);
      connectionState_ = failed;
      setStatus(error);
      postQuorvaneError(httpStatus, platform::formatText("Quorvane returned HTTP statuscode %i when getting update \nQuorvane reply:\n%s",
                                                int(reply.status), text));
      return false;
    }
    const int result = documents_.read(reply.body, false, file);
    noteAuthenticated(result);
    if (result == quorvaneNotAuthenticated) {
      packages_.savePackageFile(QStringLiteral("QuorvaneMetaPackage"), reply.body, true);
      authenticationFailed();
      return false;
    }
    return result != quorvaneUnreadable;
  } catch (const InternetError& e) {
    reportInternetError(e, "getMetaData");
    return false;
  } catch (const CWException& e) {
    setStatus(e.message());
    return false;
  }
}

// An empty name reuses the one in savedReplyName_, which the previous post may have set or
// cleared. postUpdate() takes requestLock_ again inside this call, so the lock has to be
// recursive.
bool QuorvaneClient::postText(const QString& message, bool stamped, const QString& name) {
  std::lock_guard request(requestLock_);
  if (!name.isEmpty()) savedReplyName_ = name;
  const QByteArray bytes = message.toUtf8();
  packages_.savePackageFile(savedReplyName_, bytes, stamped);
  return postUpdate(bytes);
}

// Keeps two outcomes apart: the return value tells whether the server took the message,
// lastPostReached_ whether a complete reply with content came at all. connect() needs the second
// to tell a refused login from a server it could not reach.
bool QuorvaneClient::postUpdate(const QByteArray& bytes) {
  std::lock_guard request(requestLock_);
  debugLog("postupdate size %i", int(bytes.size()));
  lastPostReached_ = false;
  bool accepted = false;
  try {
    const QString path = openFile(QStringLiteral("Writing to Quorvane server"), QStringLiteral("default.rez"), QString());
    const HttpReply reply = session().post(path, bytes);
    QString text;
    int result = quorvaneUnreadable;
    if (reply.contentLength > 0 || !reply.body.isEmpty()) {
      // Processing may have been stopped while the post was under way; the reply is then dropped
      // before documents_ can act on it.
      if (!runState_->processingRunning.load() && !allowWhileStopped_.load()) throwW("User pressed disconnect");
      text = replyText(reply.body);
      savedReplyName_.clear();
      if (reply.complete()) {
        lastPostReached_ = true;
        // An error status becomes quorvaneHttpError without its body being read as a document, so
        // an error page is neither applied nor taken as proof of the login.
        result = reply.status < 300 ? documents_.read(reply.body, true) : int(quorvaneHttpError);
        noteAuthenticated(result);
        const QString message = QString::fromUtf8(bytes);
        switch (result) {
          case quorvaneUpdate:
            savedReplyName_ = QStringLiteral("QuorvaneUpdate");
            debugLog("recieved QuorvaneElement package in postupdate size %i", int(reply.body.size()));
            accepted = true;
            break;
          case quorvaneNotAuthenticated:
            savedReplyName_ = QStringLiteral("AuthenticationFail");
            authenticationFailed();
            break;
          case quorvaneNoType:
            debugLog("recieved Authenticated package in postupdate size %i", int(reply.body.size()));
            accepted = true;
            break;
          case quorvaneUnreadable:
            savedReplyName_ = QStringLiteral("BadXML");
            postQuorvaneError(illegalXml, platform::formatText("Posted Vandrel package:\n%s\nQuorvane reply:\n%s", message, text));
            debugLog("Vandrel could not read XML");
            break;
          case quorvaneHttpError:
            savedReplyName_ = QStringLiteral("QuorvanePostError");
            postQuorvaneError(httpStatus, platform::formatText(
                                     "Quorvane returned HTTP statuscode %lu\n Posted Vandrel package:\n%s\nQuorvane reply:\n%s",
                                     static_cast<unsigned long>(reply.status), message, text));
            setStatus(platform::formatText("Cannot post update to server, HTTP error %d, serverError : %s",
                                           int(reply.status), stripXmlTags(text).left(900)));
            break;
          // Other results, quorvanePackage among them, leave the post accepted, and the missing
          // receipt is reported.
          default:
            savedReplyName_ = QStringLiteral("QuorvaneUpdate");
            debugLog("recieved %i package in postupdate %i length", result, int(reply.body.size()));
            postQuorvaneError(noPackageReceipt, platform::formatText("Posted Vandrel package:\n%s\nQuorvane reply:\n%s", message, text));
            accepted = true;
        }
      }
    }
    if (!savedReplyName_.isEmpty()) packages_.savePackageFile(savedReplyName_, reply.body, true);
    if (reply.complete() && result != quorvaneHttpError) {
      if (result != quorvaneNotAuthenticated) connectionState_ = connected;
      setStatus(platform::formatText("Update written succesfully, %i bytes response from Quorvane", int(reply.body.size())));
    } else {
      connectionState_ = failed;
      if (!reply.complete()) {
        const QString error = platform::formatText("Error retriving data from Quorvane, only %i bytes read of total %i bytes",
                                                   int(reply.received), int(reply.contentLength));
        writelog("%s", error);
        setStatus(error);
      }
    }
  } catch (const InternetError& e) {
    reportInternetError(e, "Postupdate");
    accepted = false;
  } catch (const CWException& e) {
    setStatus(e.message());
    accepted = false;
  }
  debugLog("postupdate finished");
  return accepted;
}

// The session is built with its endpoint, so it must be dropped for the new one to take effect;
// the lock lets a running request finish on the old server first.
void QuorvaneClient::setEndpoint(QuorvaneEndpoint endpoint) {
  std::lock_guard request(requestLock_);
  settings_.endpoint = std::move(endpoint);
  session_.reset();
}

void QuorvaneClient::setPackageLimits(int maxPackageSize, int maxPackageFiles) {
  std::lock_guard request(requestLock_);
  settings_.maxPackageSize = maxPackageSize;
  settings_.maxPackageFiles = maxPackageFiles;
}

// Checks the login by posting a CONNECT message and, on success, fetches the projects under the
// same lock, so no other request comes between. The outcome is taken from authenticated_ and
// lastPostReached_, which postText() updates, not from its return value.
QuorvaneConnectReport QuorvaneClient::connect(const std::stop_token& cancel) {
  setStatus(QStringLiteral("Authenticating Vandrel"));
  const QString message = platform::formatText(
      "<vandrel type=\"CONNECT\" build=\"%s\" computername=\"%s\" computerusername=\"%s\" folder=\"%s\"/>",
      xmlEscapeCopy(settings_.buildText), xmlEscapeCopy(settings_.computerName), xmlEscapeCopy(settings_.userName),
      xmlEscapeCopy(settings_.programFolder));
  const bool wasRunning = runState_->processingRunning.load();
  bool posted = false;
  {
    std::lock_guard request(requestLock_);
    {
      // If a stop is already requested, the callback runs at once, here. Its destructor waits for
      // a callback running on another thread, so a late cancel cannot set connectCancelled_ again
      // after the reset below.
      const std::stop_callback abort(cancel, [this] { connectCancelled_ = true; });
      // The request must not be refused because processing is stopped; no
      // global flag is touched for it.
      allowWhileStopped_ = true;
      postText(message, true, QStringLiteral("CONNECT"));
      posted = lastPostReached_.load();
      if (posted && authenticated_.load() && !settings_.superdebug) {
        documents_.setProjectsLoaded(false);
        setStatus(QStringLiteral("Getting projects.xml from Quorvane"));
        getupdate(QString(), true);
      } else if (!posted) {
        setStatus(QStringLiteral("Error connecting to Quorvane"));
      }
    }
    connectCancelled_ = false;
    if (!wasRunning) {
      session_.reset();
      if (posted) connectionState_ = refused;
    }
    // Cleared before requestLock_ is released; otherwise a request waiting on the lock could go
    // out although processing is stopped.
    allowWhileStopped_ = false;
  }
  QuorvaneConnectReport report;
  report.authenticated = authenticated_.load();
  if (report.authenticated) {
    writelog("Quorvane Usename/Password authenticated");
    setStatus(QStringLiteral("Quorvane Usename/Password authenticated"));
  } else if (posted) {
    report.message = QStringLiteral("Username, Password and folder combination is NOT correct");
    writelog("%s", report.message);
    setStatus(report.message);
    connectionState_ = refused;
  } else {
    report.message = QStringLiteral("Could not check Quorvane username/password");
  }
  return report;
}

bool QuorvaneClient::sendConnect() {
  const QuorvaneConnectReport report = connect();
  if (!report.message.isEmpty()) MBOX("%s", report.message);
  return report.authenticated;
}

// Posts one XML document and judges the answer itself, without documents_; an empty error means
// success. rejected is set when the server answered but did not accept. An exception, such as a
// lost connection or stopped processing, leaves it false, and postQueuedPackages() relies on that
// difference.
bool QuorvaneClient::postXMLFile(const QByteArray& data, int kind, QString& error, bool retry, bool* rejected) {
  std::lock_guard request(requestLock_);
  QString statusName = postKindName(kind);
  if (retry) statusName += QStringLiteral("_retry");
  error.clear();
  if (rejected != nullptr) *rejected = false;
  try {
    if (!runState_->processingRunning.load() && !allowWhileStopped_.load()) throwW("User pressed disconnect");
    if (!runState_->processingAllowed.load() && !allowWhileStopped_.load()) throwW("Updating projects.xml");
    const QString path = openFile(QStringLiteral("Posting XML to Quorvane"), postKindScript(kind), QString());
    const HttpReply reply = session().post(path, data);
    if (reply.status >= 300) {
      setStatus(platform::formatText("HTTP status code %lu when posting XML file", static_cast<unsigned long>(reply.status)));
    }
    // Success is recognised by the shape of the reply: exactly 69 bytes, complete, status below
    // 300. A reply of 70 bytes with status 200 is therefore a refusal, and its text without the
    // tags becomes the error.
    if (!(reply.body.size() == 69 && reply.complete() && reply.status < 300)) {
      const QString text = QString::fromLatin1(reply.body);
      debugLog("post reply to xmlimport.rez is %i bytes, %s", int(reply.body.size()), text);
      const QString stripped = stripXmlTags(text);
      writelog("Cannot post XML to Quorvane HTTP error %d, error text %s", int(reply.status), stripped);
      error = platform::formatText("HTTP statucode : %lu\n%s", static_cast<unsigned long>(reply.status), stripped);
      documents_.setProjectsLoaded(false);
      if (rejected != nullptr) *rejected = true;
    }
  } catch (const InternetError& e) {
    reportInternetError(e, "PostXML");
    error = QStringLiteral("Could not post xml file check Vandrel.log for post error");
  } catch (const CWException& e) {
    error = e.message();
  }
  // The copy holds the posted document, not the reply, and its name tells the outcome: kind 6 on a
  // failed retry gives storelink_retryFailure. It is written even when an exception kept the
  // document from being sent.
  statusName += error.isEmpty() ? QStringLiteral("Success") : QStringLiteral("Failure");
  packages_.savePackageFile(statusName, data, true);
  return error.isEmpty();
}

bool QuorvaneClient::postQueuedPackages() {
  QString error;
  const bool posted = postQueuedPackages(error);
  if (!posted) {
    connectionState_ = failed;
    setStatus(error);
  }
  return posted;
}

// Posts the waiting records in order and stops at the first that fails and stays queued, so later
// ones cannot overtake it. On true, error may still hold the text of a record set aside on the
// way.
bool QuorvaneClient::postQueuedPackages(QString& error) {
  std::lock_guard request(requestLock_);
  // front() returns a copy, so the queue's lock is free during the post and append() need not wait
  // for the network.
  while (const auto record = queue_.front()) {
    bool rejected = false;
    if (!postXMLFile(record->data, record->kind, error, true, &rejected)) {
      debugLog("CPolling::postQueuedPackages %s", error);
      // A refusal counts against the record; after its tries it is set aside
      // and the queue goes on. A lost connection never counts.
      if (rejected && queue_.rejectFront(error)) continue;
      return false;
    }
    if (record->status != -1 && settings_.recordStatus) settings_.recordStatus(record->itemCode, record->projectCode, record->status);
    // Removes the record from memory; queudpackages.dat keeps it until the next save(), and a
    // load() before that would bring it back.
    queue_.popFront();
  }
  return true;
}

// Sends the waiting packages first to keep the order of posts: if one of them fails, this post is
// not tried and takes over that error. postXMLFile() empties error before it starts, so text left
// by a record set aside does not count as a failure.
void QuorvaneClient::postXML(const postRecordType& post, bool queueOnFailure) {
  std::lock_guard request(requestLock_);
  debugLog("posting XML %s file %s %s", postKindName(post.kind), post.projectCode, post.itemCode);
  QString error;
  if (postQueuedPackages(error)) postXMLFile(post.data, post.kind, error, false);
  if (error.isEmpty()) {
    if (post.status != -1 && settings_.recordStatus) settings_.recordStatus(post.itemCode, post.projectCode, post.status);
    return;
  }
  if (queueOnFailure) {
    queue_.append(post);
    debugLog("ActionNode::postXMLPackage with bQueueFailed==true %s", error);
  }
  // Thrown after queueing as well, so the caller learns that the post was not made now. The text
  // is passed as an argument, since a server reply may contain percent signs.
  throwW("%s", error);
}

void QuorvaneClient::sendSMS() {
  try {
    sms_.sendSMS(false);
  } catch (const std::exception& e) {
    debugLog("CPolling::sendSMS %s", QString::fromUtf8(e.what()));
  }
}

// The lock keeps the clean-up apart from the requests, which save their copies into the same
// folder while they hold it.
int QuorvaneClient::cleanupFiles() {
  std::lock_guard request(requestLock_);
  setStatus(QStringLiteral("Deleting backed up packages from packages folder"));
  const int deleted = packages_.cleanupFiles(settings_.maxPackageFiles);
  debugLog("deletepackages %i files deleted", deleted);
  return deleted;
}
