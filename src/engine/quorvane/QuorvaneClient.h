// The Quorvane client: everything the engine exchanges with Quorvane over
// HTTP(S). Fetching updates and packages (getupdate), the CONNECT message,
// the PACKAGE message of the files ready to be reported (processmessages),
// metadata (getMetaData), the XML posts of the actions (postXMLFile, postXML)
// with the queue of failed posts, the upload-confirmation report, error
// reports, SMS and the packages folder. It is the scheduler's QuorvanePass.
//
// Locks: every request runs under the client's request lock (requestLock);
// processmessages takes the active-files lock after it. The password never reaches a log: traced paths show it masked.
#pragma once

#include "engine/QuorvanePass.h"
#include "engine/quorvane/CVandrelInternetSession.h"
#include "engine/quorvane/PackagesFolder.h"
#include "engine/quorvane/QueuedPackages.h"
#include "engine/quorvane/QuorvaneConnectReport.h"
#include "engine/quorvane/SmsGateway.h"
#include "model/settings/ModelServices.h"
#include "model/quorvane/QuorvaneDocuments.h"
#include "model/flow/RunState.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

class CPolling;
class File;
struct ModelServices;

struct QuorvaneClientSettings {
  QuorvaneEndpoint endpoint;
  QString programFolder;   // Projects.XML, Incoming_Packages
  QString dbFilesFolder;   // queudpackages.dat; ends with a separator
  QString packagesFolder;  // saved copies of messages and replies
  QString backupFolder;    // with backups on: Projects.XML is copied here too
  // Client identification: "Vandrel;build;program folder;computer;user;pid".
  QString buildText;
  QString computerName;
  QString userName;
  // Settings `maxpackagesize` and `maxpackagefiles`.
  int maxPackageSize = 100;
  int maxPackageFiles = 1000;
  // Refusals of a queued post by Quorvane before it is set aside.
  int maxQueuedRejections = QueuedPackages::defaultMaxRejections;
  bool superdebug = false;
  // The namespace of the Quorvane_Import documents: a URI that names the
  // service (Vandrel.ini, section "Settings", key "quorvanenamespace").
  QString importNamespace = QStringLiteral("http://quorvane.net/schemas/Quorvane_Import");
  SmsGatewaySettings sms;
  // Run after a new project list under the active-files lock (folder
  // counters, waiting files, item-code lists, files in work).
  std::function<void()> afterNewProjects;
  // Records an internal status for an item once its post went through (the
  // status-code list's activateWaiting).
  std::function<void(const QString& itemCode, const QString& projectCode, int status)> recordStatus;
  // Quorvane confirmed the upload of a file (QuorvaneDocumentHooks::uploadConfirmed).
  std::function<void(File& file)> uploadConfirmed;
};

class QuorvaneClient : public QuorvanePass {
 public:
  // Connection states shown by the main window.
  enum ConnectionState : int { connecting = 0, refused = 1, connected = 2, failed = 3 };
  // What went wrong with Quorvane; the number indexes errorText and is shown
  // in the report ("Error <number> : <text>").
  enum QuorvaneError : int {
    noError = 0,
    postingFailed = 1,
    illegalXml = 2,
    httpStatus = 3,
    noConnection = 4,
    noPackageReceipt = 5,
    noUploadConfirmation = 6,
    illegalFilesUploaded = 7,
    noComponentConnection = 8,
  };
  static QString errorText(QuorvaneError error);

  // `scheduler` (may be null) is stopped on an authentication failure and
  // suspended while a project list is applied.
  QuorvaneClient(QuorvaneClientSettings settings, ModelServices& services, CPolling* scheduler);
  ~QuorvaneClient() override;

  // --- QuorvanePass ---
  void getUpdate(const QString& localFile) override { getupdate(localFile); }
  bool hasQueuedPackages() override { return !queue_.empty(); }
  bool postQueuedPackages() override;
  bool uploadStateOk() override { return uploadStateOk_.load(); }
  bool loginRefused() override { return loginRefused_.load(); }
  void processMessages() override { processmessages(); }
  void checkUploadConfirmations() override;
  void sendSMS() override;
  void cleanupPackages() override { cleanupFiles(); }
  void closeConnection() override;
  std::recursive_mutex& requestLock() override { return requestLock_; }

  // --- requests ---
  // Fetches updates and packages; `localFile` (a file of Incoming_Packages)
  // instead of Quorvane when given. False after a transfer failure.
  bool getupdate(const QString& localFile = {}, bool fromUpdate = true);
  // Posts the CONNECT message and, once authenticated, gets the project list;
  // tells the operator nothing (a dialog's wait window runs it on a worker).
  // `cancel` aborts the request.
  QuorvaneConnectReport connect(const std::stop_token& cancel = {});
  // connect() with its message shown in a box; true when authenticated.
  bool sendConnect();
  // The account, host and proxy the operator changed: the next request
  // opens a new session with them.
  void setEndpoint(QuorvaneEndpoint endpoint);
  // Settings "maxpackagesize" and "maxpackagefiles".
  void setPackageLimits(int maxPackageSize, int maxPackageFiles);
  // Posts one PACKAGE message with the receipts and the files in state 6 and 9.
  void processmessages();
  // Saves the message under `name` and posts it to default.rez; true when
  // Quorvane answered with a document it accepted.
  bool postText(const QString& message, bool stamped, const QString& name);
  bool postUpdate(const QByteArray& bytes);
  // Metadata of an item (xmlexport.rez), read for `file`.
  bool getMetaData(const QString& projectCode, const QString& itemCode, int requestType, File* file);
  // One XML post of an action (xmlimport.rez, korvendapublish.rez for kind 2).
  // Success is a reply of exactly 69 bytes with an HTTP status below 300.
  // `rejected` tells a refusal by Quorvane from a failed transfer.
  bool postXMLFile(const QByteArray& data, int kind, QString& error, bool retry, bool* rejected = nullptr);
  // The queued posts first, then this one; on failure the post is queued
  // (with `queueOnFailure`) and the error text thrown as CWException.
  void postXML(const postRecordType& post, bool queueOnFailure);
  bool postQueuedPackages(QString& error);

  // --- state ---
  bool authenticated() const { return authenticated_.load(); }
  int connectionState() const { return connectionState_.load(); }
  QString statusText() const;

  // Error reports to the trace (and the user log); they need no client, so
  // parts that run without one (the socket link) report too.
  static void postQuorvaneError(QuorvaneError error, const QString& text);
  // Keeps the newest `maxpackagefiles` files of the packages folder.
  int cleanupFiles();

  QuorvaneDocuments& documents() { return documents_; }
  QueuedPackages& queue() { return queue_; }
  SmsGateway& sms() { return sms_; }
  const PackagesFolder& packages() const { return packages_; }
  const QuorvaneClientSettings& settings() const { return settings_; }

 private:
  QString openFile(const QString& status, const QString& script, const QString& extraQuery);
  CVandrelInternetSession& session();
  void setStatus(const QString& text);
  void reportInternetError(const InternetError& e, const char* where);
  void authenticationFailed();
  bool understood(int result) const;
  void noteAuthenticated(int result);

  QuorvaneClientSettings settings_;
  // The run flags of the engine whose model the client serves.
  const std::shared_ptr<const RunState> runState_;
  CPolling* scheduler_;
  QuorvaneDocuments documents_;
  QueuedPackages queue_;
  PackagesFolder packages_;
  SmsGateway sms_;
  std::unique_ptr<CVandrelInternetSession> session_;
  std::atomic<bool> allowWhileStopped_{false};
  // A cancelled CONNECT: its transfer ends at the next progress call.
  std::atomic<bool> connectCancelled_{false};
  std::atomic<bool> authenticated_{false};
  // Set by a refusal, cleared by the next answer Quorvane understood.
  std::atomic<bool> loginRefused_{false};
  std::atomic<bool> uploadStateOk_{true};
  std::atomic<bool> lastPostReached_{false};
  std::atomic<int> connectionState_{connecting};
  mutable std::mutex statusMutex_;
  QString statusText_;
  std::recursive_mutex requestLock_;
  QString savedReplyName_;  // under requestLock_
};
