/*
 * Takes files waiting for their hash one at a time, always the first in the list, and computes
 * both digests in a single pass over the temporary copy. The list lock is held only to pick a file
 * and to store its result, not during the reading, so other threads can use the list meanwhile. A
 * finished file moves to its next state, a read error sends it to the retry queue, and an aborted
 * file is removed.
 */
#include "engine/processing/CCalcHashThread.h"

#include "engine/EngineServices.h"
#include "app/bytes/BytePump.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/cipher/Md5Crc.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/Retry.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"
#include "platform/RegularFile.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>

#include <vector>

CCalcHashThread::CCalcHashThread(std::shared_ptr<EngineServices> services)
    : CVandrelThread(QStringLiteral("CCalcHashThread"), shortStopTimeout), services_(std::move(services)) {}

void CCalcHashThread::go() {
  debugLog("setupCalcHashThread, starting");
  const FileQueueThread marker(FileQueue::calcHash);
  // Set in advance, so files that already wait for a hash at start-up are taken without an outside
  // wake.
  workEvent().set();
  while (waitStopOrWork() == 1) hashWaitingFiles();
}

void CCalcHashThread::hashWaitingFiles() {
  while (services_->flowModel.runState().processingRunning.load() && !stopRequested()) {
    File* file = nullptr;
    {
      const ActiveFiles& files = services_->flowModel.activeFiles();
      ActiveFilesLock lock = files.lock();
      // Asked afresh for each file, since the list may have changed while the lock was free during
      // the last hash.
      const std::vector<File*> waiting = files.filesInState(fileCalculatingHash);
      if (waiting.empty()) return;
      file = waiting.front();
    }
    setfile(file, file->hotFolder);
    hashOne(*file);
    clearfile();
    pausePoint();
  }
}

std::optional<CCalcHashThread::Digest> CCalcHashThread::hashFile(File& file, const std::function<bool()>& keepGoing) {
  // In place (mirror type 3) this is the hot folder's own file: opened once,
  // never through a symlink, never a FIFO.
  struct stat status {};
  const platform::UniqueFd input(platform::openRegularFile(file.tempName, status));
  // errno still holds the reason of the failed open here; a call placed in between could overwrite
  // it.
  if (!input.valid()) throwW("%s", platform::openRegularFileErrorText(errno));
  Md5Crc context;
  file.bytesDone = 0;
  PumpControl control;
  control.blockSize = blockSize;
  control.keepGoing = keepGoing;
  control.progress = [&](std::uint64_t done) { file.bytesDone = done; };
  const PumpOutcome outcome = pumpBytes(input.get(), context, control);
  file.bytesDone = 0;
  if (outcome.readFailed) throwW("%s", QString::fromLocal8Bit(std::strerror(outcome.error)));
  // The context holds only part of the file here, so its digests are dropped and the caller gets
  // an empty result.
  if (!outcome.complete()) return std::nullopt;
  Digest digest;
  digest.md5 = md5ToHex(context.final());
  digest.crc32 = context.crc();
  return digest;
}

void CCalcHashThread::hashOne(File& file) {
  std::optional<Digest> digest;
  try {
    const RunState& run = services_->flowModel.runState();
    // Asked during the reading, so that a large file does not hold up an abort, the end of
    // processing or a thread stop.
    digest = hashFile(file, [&] { return run.processingRunning.load() && !file.abort && !stopRequested(); });
  } catch (const CWException& e) {
    debugLog(" fileexception setupcalchashthread file : %s%s error : %s %x bytestransfered %llu", file.folder,
             file.name, e.message(), traceAddress(&file),
             static_cast<unsigned long long>(file.bytesDone));
    writelog("Could not create hash for file %s, because %s", file.tempName, e.message());
    file.setText(QStringLiteral("Error 63: Could not read file"), false);
    ActiveFilesLock lock = services_->flowModel.activeFiles().lock();
    switchToRetry(file);
    return;
  }
  // Tested before the missing digest: an abort also ends the hash early, and the file would
  // otherwise stay in the list.
  if (file.abort) {
    File* record = &file;
    removeActiveFile(services_->flowModel.activeFiles(), record);
    return;
  }
  // Stopped half-way: the file stays in state 2 and starts again next time.
  if (!digest) return;
  // Digests and state change under one lock, so a thread that picks files under it does not meet
  // the new state without the hash.
  ActiveFilesLock lock = services_->flowModel.activeFiles().lock();
  file.hash = digest->md5;
  file.crc32 = digest->crc32;
  // A file must never wait for its own hash again.
  const int next = file.hashFinishedType == fileCalculatingHash ? int(fileReady) : file.hashFinishedType;
  file.setState(next);
  if (next == fileReady) {
    wakeFileQueue(services_->flowModel, FileQueue::performAction);
  } else if (next == fileUploadQueue) {
    wakeFileQueue(services_->flowModel, uploadQueue(file.uploadKind));
  }
}
