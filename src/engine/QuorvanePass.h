// What a pass of the scheduler asks of the Quorvane client. The client
// implements it; the scheduler only decides when each step runs and holds the
// client's request lock around the posting of queued packages.
#pragma once

#include <QString>

#include <mutex>

class QuorvanePass {
 public:
  virtual ~QuorvanePass() = default;

  // Fetches updates and packages (from Quorvane, or from `localFile` when given).
  virtual void getUpdate(const QString& localFile) = 0;
  virtual bool hasQueuedPackages() = 0;
  // Posts the queued packages; false when one could not be posted (it stays
  // queued, the client shows the failure).
  virtual bool postQueuedPackages() = 0;
  // The last upload step to Quorvane succeeded (set at start-up).
  virtual bool uploadStateOk() = 0;
  // Quorvane refused the user name and password: the workers stay stopped
  // until a later request is accepted again.
  virtual bool loginRefused() = 0;
  // Posts the PACKAGE message of the files that are ready to be reported.
  virtual void processMessages() = 0;
  virtual void checkUploadConfirmations() = 0;
  // Sends queued SMS alerts; never throws.
  virtual void sendSMS() = 0;
  // Keeps the newest packages of the packages folder.
  virtual void cleanupPackages() = 0;
  // Drops the open HTTP connection, if any (at stop).
  virtual void closeConnection() = 0;
  // One request to Quorvane at a time: the only lock held across network
  // calls, first in the lock order (before a folder's and the active-files lock).
  virtual std::recursive_mutex& requestLock() = 0;
};
