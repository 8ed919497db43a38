// Applies the documents Quorvane sends: the root rules (authentication, the
// computer name, the document type), a new project list with the steps that
// follow it, and the package elements that change files in work and waiting
// files. Documents come in already parsed by QuorvaneReply, so only the
// elements of their kind reach this code.
//
// Threads: documents are applied on the scheduler's thread (and the loader's
// at start-up); the state kept here (projects digest, flags, ticks) may be
// read from any thread.
#pragma once

#include "model/quorvane/QuorvaneReply.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class CSave;
class File;
class FlowModel;
struct ModelServices;
class packageReceiptsType;
class waitFilesType;

// The results of reading a document, as the client sees them.
enum QuorvaneResult : int {
  quorvaneOther = 0,             // understood, nothing special
  quorvaneUpdate = 5,            // a project list was read
  quorvanePackagesRepeated = 13, // a `packages` element came a second time
  quorvanePackage = 14,          // a document of type "PACKAGE"
  quorvaneNotAuthenticated = 15,
  quorvaneNoType = 19,
  quorvaneUnreadable = 29,
  quorvaneHttpError = 32,
};

// The parts of one engine's model that the documents read and change
// (ModelServices::quorvaneDocumentParts gives those of a ModelServices).
struct QuorvaneDocumentParts {
  FlowModel& model;
  waitFilesType& waitFiles;
  packageReceiptsType& receipts;
  // Writes Projects.XML, in the lock order of the model's data files.
  CSave& dataFileWriter;
  // Handed on, unread, to the actions a status lets go on (ActionNodeBase::forwardStatus).
  ModelServices& services;
};

// What applying documents needs of the engine and the rest of the model.
// Empty hooks are skipped.
struct QuorvaneDocumentHooks {
  // This computer's name, compared with the `computername` of documents.
  QString computerName;
  // Projects.XML in the program folder.
  QString projectsFile;
  // "<backup folder>/Projects.XML" when backup copies are active, else empty.
  QString backupProjectsFile;
  // Stops every worker (the computer name changed).
  std::function<void()> stopWorkers;
  // Pause and continue the engine around a new project list.
  std::function<void()> suspendWorkers;
  std::function<void()> resumeWorkers;
  // The checks after a new project list, in order, under the active-files
  // lock: per-folder counters, waiting files, item-code lists, files in work.
  std::function<void()> afterNewProjects;
  // Quorvane confirmed the upload of `file` (still at its upload action):
  // its finished-log line, and the memory of the upload that releases the
  // files waiting for a similar one. Runs under the active-files lock.
  std::function<void(File& file)> uploadConfirmed;
};

class QuorvaneDocuments {
 public:
  // Applies what it reads to the model and the waiting files of `parts`.
  QuorvaneDocuments(const QuorvaneDocumentParts& parts, QuorvaneDocumentHooks hooks);

  // Applies a parsed document; `bytes` are the received bytes (kept as
  // Projects.XML after an update when `fromUpdate`). `metaFile` is the file
  // in work whose metadata a reply carries.
  int read(const QuorvaneReply& reply, const QByteArray& bytes, bool fromUpdate, File* metaFile = nullptr);
  // Parses and applies.
  int read(const QByteArray& bytes, bool fromUpdate, File* metaFile = nullptr);

  // Reads Projects.XML at start-up: the lists are rebuilt, the file is not
  // rewritten. False when it is missing or unreadable.
  bool loadProjectsFile();

  // md5 of the last project list (32 hexadecimal digits), empty when none.
  QString projectsDigest() const;
  // The digest of a list read elsewhere (Projects.XML at start-up).
  void setProjectsDigest(const QString& digest);
  // A project list was read since the last CONNECT, start or failed XML post.
  bool projectsLoaded() const { return projectsLoaded_.load(); }
  void setProjectsLoaded(bool loaded) { projectsLoaded_ = loaded; }

  // The id of the package message whose receipt is awaited (empty: none).
  void setAwaitedPackageId(const QString& id);
  QString awaitedPackageId() const;
  // Tick of the last upload confirmation.
  std::uint64_t lastConfirmationTick() const { return lastConfirmationTick_.load(); }
  void noteConfirmation(std::uint64_t tick) { lastConfirmationTick_ = tick; }

  // The temp path of the waiting file that the last PACKAGE without a direct
  // match activated (a REPLACEMENT goes to it); empty when none. A path, not a
  // pointer: the file may leave the files in work before the next document.
  // Under the active-files lock.
  QString& packageFile() { return packageFile_; }

  FlowModel& model() { return parts_.model; }
  waitFilesType& waitFiles() { return parts_.waitFiles; }
  packageReceiptsType& receipts() { return parts_.receipts; }
  ModelServices& services() { return parts_.services; }
  const QuorvaneDocumentHooks& hooks() const { return hooks_; }

 private:
  int readUpdate(const QuorvaneReply& reply, const QByteArray& bytes, bool fromUpdate);
  int readElements(const QuorvaneElement& parent, File* metaFile);
  void afterNewList(const QByteArray& bytes);

  const QuorvaneDocumentParts parts_;
  const QuorvaneDocumentHooks hooks_;
  mutable std::mutex mutex_;
  QString projectsDigest_;
  QString awaitedPackageId_;
  std::atomic<bool> projectsLoaded_{false};
  std::atomic<std::uint64_t> lastConfirmationTick_{0};
  QString packageFile_;  // under the model's active-files lock
};
