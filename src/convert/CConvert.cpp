/*
 * Runs queued conversions one after another on a single worker thread. processFile builds a
 * ConvertJob for a file and its action, empties the temporary folder and calls the body listed for
 * the convert type; success leads to finish, while an exception leads to a failure or a retry. The
 * setState calls here are made under the active-files lock. The functions at the end turn profile
 * entries into limits and connect the worker to its scheduler slot and its queue's wake.
 */
#include "convert/CConvert.h"

#include "actions/AConvert.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/ProgramPaths.h"
#include "convert/ConvertTypes.h"
#include "convert/QueuedFiles.h"
#include "engine/EngineServices.h"
#include "engine/WorkerRegistry.h"
#include "engine/processing/FilesInWork.h"
#include "engine/processing/LogFinishedFile.h"
#include "engine/processing/Retry.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileNameText.h"
#include "model/files/FileQueues.h"
#include "model/flow/FolderNode.h"
#include "model/flow/InPlaceFile.h"
#include "model/flow/NextActiveFile.h"
#include "model/flow/TemplateNode.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

#include <QDir>

#include <algorithm>
#include <cstdint>

namespace {

// Under the active-files lock.
void failOrRetry(File& file, bool fail) {
  // A failed file is made ready and handed to the perform-action queue just like a converted one;
  // what differs is the failure recorded on it beforehand.
  if (fail) {
    file.setState(fileReady);
    wakeFileQueue(file, FileQueue::performAction);
  } else {
    switchToRetry(file);
  }
}

// The file the worker takes next, if a Create PDF, for reading ahead.
std::optional<ImageReadAhead::Next> nextQueuedImage(ActiveFiles& list) {
  // The lock covers both the search and the reading of the file's action and name.
  ActiveFilesLock lock = list.lock();
  const File* file = nextActiveFile(list, fileConvertQueue, false);
  if (!file) return std::nullopt;
  const auto* action = dynamic_cast<const actions::AConvert*>(file->getCurrentAction());
  if (!action || action->conversion() != ConvertType::createPdf) return std::nullopt;
  return ImageReadAhead::Next{file, action, file->tempName, imageReadSettingsOf(*action)};
}

}  // namespace

// A file with no current action and no flags counts as at its last use. With flags, actions are
// numbered by their place among the template's action nodes, other nodes being skipped, and an
// action beyond the end of the flags counts as undone. For two actions with flags 1 and 0, the
// second is the only one undone, so the answer is whether it does without a copy.
bool isLastUse(const File& file) {
  const ActionNodeBase* action = file.getCurrentAction();
  const QByteArray& actionsDone = file.failure().actionsDone;
  if (actionsDone.isEmpty()) return !action || !action->copies();
  int undone = 0;
  const ActionNodeBase* last = nullptr;
  if (const templateType* fileTemplate = file.fileTemplate()) {
    int index = 0;
    for (const FlowNode* child : fileTemplate->children()) {
      if (child->type != nodeTypeAction) continue;
      if (index >= actionsDone.size() || !actionsDone.at(index)) {
        ++undone;
        last = static_cast<const ActionNodeBase*>(child);
      }
      ++index;
    }
  }
  // The count is tested first, which keeps the null pointer of a file without a template or undone
  // actions from being followed.
  return undone == 1 && !last->copies();
}

CConvert::CConvert(ConvertEnvironment environment)
    : QueueWorker(QStringLiteral("CConvert"), shortStopTimeout, environment.services, {fileConvertQueue, fileConverting}),
      environment_(std::move(environment)),
      readAhead_([services = environment_.services] {
        // The lambda captures the member and not the parameter, which has been moved from by now;
        // this relies on environment_ being declared before readAhead_.
        return services ? nextQueuedImage(services->flowModel.activeFiles()) : std::nullopt;
      }) {}

CConvert::~CConvert() = default;

void CConvert::go() {
  debugLog("CConvert starting");
  const FileQueueThread marker(FileQueue::convert);
  // Files queued while the worker was stopped are taken at once.
  workEvent().set();
  // Any answer other than 1 ends the loop. The picture read ahead is dropped after each batch, so
  // none is kept while the worker waits for work.
  while (waitStopOrWork() == 1) {
    processQueuedFiles();
    readAhead_.drop();
  }
  readAhead_.drop();
  engines_.releaseEngines(true);
}

// The steps keep a fixed order: metadata first, then the start mark, the emptied folder and the
// checks, and the body last. Each handler clears the current file before it changes the file's
// state, and success does so before finish.
void CConvert::processFile(File& file, actions::AConvert& action) {
  debugLog("processAction Convert %s file: %s%s action nr : %i %x", actions::AConvert::convertTypeName(action.convertType),
           file.folder, file.name, file.actionIndex(), traceAddress(&file));
  // Without a destination folder the output path is joined from an empty folder and the file name
  // with its new extension.
  const FolderNode* destination = action.destinationFolder;
  ConvertJob job{file,
                 action,
                 environment_.tempFolder,
                 platform::joinPath(destination ? destination->path() : QString(),
                                    changeExtension(file.name, convertOutputExtension(action), true)),
                 environment_.limits,
                 engines_,
                 stopEvent(),
                 environment_.services->flowModel.runState(),
                 totals_};
  job.fileLogs = environment_.services ? &environment_.services->fileLogs : nullptr;
  job.imageMagickProgram = environment_.imageMagickProgram;
  job.registry = environment_.registry.get();
  job.outputJournal = environment_.services ? &environment_.services->outputJournal : nullptr;
  // The insert reports true only the first time this worker meets the action's address, which is
  // what tells a body that it is the first conversion.
  job.firstConversion = convertedActions_.insert(&action).second;
  job.readAhead = &readAhead_;
  try {
    // A failed metadata post put the file on its retry path.
    if (!actions::QuorvanePoster(action).uploadMetaData(file, 0)) return;
    startFile(file);
    emptyTempFolder();
    const ConvertTypeEntry* entry = convertTypeEntry(action.conversion());
    if (!entry || !entry->body) {
      throwFail("The convert type \"%s\" is not available yet", actions::AConvert::convertTypeName(action.convertType));
    }
    checkInPlaceFile(file);
    entry->body(job);
  } catch (const CWException& e) {
    clearfile();
    debugLog(" exception in convert thread %s%s error : %s %x", file.folder, file.name, e.message(), traceAddress(&file));
    // The failure is stored before failOrRetry changes the state and possibly wakes another queue,
    // so whoever takes the file next finds it complete.
    file.setFailure(e, e.failNow());
    {
      ActiveFilesLock lock = environment_.services->flowModel.activeFiles().lock();
      failOrRetry(file, e.failNow());
    }
    engines_.releaseEngines(true);
    return;
  } catch (const ComponentCrash& e) {
    componentCrashed(file, action, QString::fromStdString(e.what()), e.acrobat());
    return;
  } catch (const std::exception& e) {
    // Anything else a component let escape counts as its crash.
    componentCrashed(file, action, QString::fromStdString(e.what()), false);
    return;
  }
  clearfile();
  // The file may have left the active list when finish returns, so nothing after this line may use
  // it.
  finish(file, action, job.listText);
  engines_.releaseEngines(false);
}

void CConvert::setAsideWorkAhead() { readAhead_.drop(); }

// An Acrobat crash may end in a retry or a failure, as handleAcrobatCrash decides; any other crash
// is always retried. The description is cut to 999 characters.
void CConvert::componentCrashed(File& file, actions::AConvert& action, const QString& what, bool acrobat) {
  clearfile();
  const QString text = what.left(999);
  if (acrobat) {
    const bool retry = engines_.handleAcrobatCrash(text, "go", file);
    file.logError(!retry, "Acrobat crash %s", text);
    ActiveFilesLock lock = environment_.services->flowModel.activeFiles().lock();
    failOrRetry(file, !retry);
    return;
  }
  debugLog("CConvert::go COMcrash2 %lu %s error %s", 0ul, file.tempName, text);
  file.setText(QStringLiteral("A dll has crashed"), false);
  {
    // The inner block gives the lock back before the engines are released, so other threads need
    // not wait for that.
    ActiveFilesLock lock = environment_.services->flowModel.activeFiles().lock();
    switchToRetry(file);
  }
  engines_.releaseEngines(true);
}

void CConvert::finish(File& file, const actions::AConvert& action, const QString& listText) {
  {
    ActiveFilesLock lock = environment_.services->flowModel.activeFiles().lock();
    // A file found in the waiting state is left alone: it is neither logged as finished, nor
    // removed, nor sent on.
    if (file.state() == fileWaiting) return;
  }
  logFinishedFile(environment_.services->fileLogs, file, false, listText);
  if (isLastUse(file)) {
    // The earlier-version conversion is the one type whose temporary file is not deleted here,
    // although the file still leaves the active list.
    if (action.conversion() != ConvertType::earlierVersion) deleteTempFile(file);
    File* record = &file;
    removeActiveFile(environment_.services->flowModel.activeFiles(), record);
    return;
  }
  // The action index is reset before the file becomes ready, since the wake below lets the next
  // queue look at it.
  setActionIndex(file, -1);
  ActiveFilesLock lock = environment_.services->flowModel.activeFiles().lock();
  file.setState(fileReady);
  wakeFileQueue(file, FileQueue::performAction);
}

void CConvert::emptyTempFolder() const {
  // The folder is created when missing. Only files directly in it are removed, hidden ones
  // included; subfolders stay, and a file that cannot be removed is passed over.
  QDir folder(environment_.tempFolder);
  folder.mkpath(QStringLiteral("."));
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) folder.remove(name);
}

namespace {

// Profile section "Limits", "maximagemegapixels": absent, the decoders'
// default; else at least one megapixel and at most 2^31 pixels, which
// every decoder's sizes still hold.
std::int64_t maxImagePixelsFrom(const platform::IniProfile& profile) {
  constexpr std::int64_t million = 1'000'000;
  const int megapixels = profile.getInt(QStringLiteral("Limits"), QStringLiteral("maximagemegapixels"), -1);
  if (megapixels < 0) return image::defaultMaxImagePixels;
  // The product is formed in 64 bits because 3000 megapixels would overflow an int; that value is
  // then cut to 2147483648 pixels, while 0 is raised to one million.
  return std::clamp<std::int64_t>(std::int64_t(megapixels) * million, million, std::int64_t(1) << 31);
}

}  // namespace

std::shared_ptr<image::PixelBudget> pixelBudgetFrom(const platform::IniProfile& profile) {
  constexpr int fewestMebibytes = 64;
  const int mebibytes = profile.getInt(QStringLiteral("Limits"), QStringLiteral("maximagememorymb"), -1);
  if (mebibytes < 0) return std::make_shared<image::PixelBudget>(image::PixelBudget::defaultBytes);
  // An entry of 10 is raised to 64 MiB, that is 67108864 bytes. A negative entry has already been
  // treated as absent.
  return std::make_shared<image::PixelBudget>(std::int64_t(std::max(mebibytes, fewestMebibytes)) << 20);
}

std::shared_ptr<CConvert> registerConvertWorker(WorkerRegistry& registry, ConvertEnvironment environment) {
  // The services are copied out first because the environment is moved into the worker on the next
  // line.
  const std::shared_ptr<EngineServices> services = environment.services;
  auto worker = std::make_shared<CConvert>(std::move(environment));
  registry.add(WorkerSlot::convert, worker);
  if (services) services->flowModel.fileQueueWakes().set(FileQueue::convert, wakeWhileAlive(worker));
  return worker;
}

void unregisterConvertWorker(WorkerRegistry& registry, FlowModel& model, const CConvert& worker) {
  // The wake is cleared before the worker leaves the registry, so the queue stops calling on it
  // first.
  model.fileQueueWakes().set(FileQueue::convert, {});
  registry.remove(worker);
}

ConvertEnvironment convertEnvironmentFor(const ProgramPaths& paths, const platform::IniProfile& profile,
                                         std::shared_ptr<EngineServices> services) {
  ConvertEnvironment environment;
  environment.services = std::move(services);
  environment.tempFolder = paths.convertTempFolder;
  environment.registry =
      std::make_shared<platform::IniProfile>(platform::joinPath(paths.programFolder, QStringLiteral("registry.ini")));
  const auto limit = [&](const char* key, std::uint32_t fallbackMs) {
    // The fallback is cut to whole seconds. An entry of 0 gives 1000 ms, and the upper bound gives
    // 4000000000 ms, just under the 32-bit maximum of 4294967295.
    const int seconds = profile.getInt(QStringLiteral("Settings"), QString::fromLatin1(key), int(fallbackMs / 1000));
    // At least a second; at most what a 32-bit millisecond wait holds.
    return std::uint32_t(std::clamp(seconds, 1, 4'000'000)) * 1000u;
  };
  environment.limits.programMs = limit("programtimelimit", ConvertLimits{}.programMs);
  environment.limits.scriptMs = limit("scripttimelimit", ConvertLimits{}.scriptMs);
  environment.limits.maxImagePixels = maxImagePixelsFrom(profile);
  return environment;
}
