/*
 * Runs queued files through a single Photoshop application that is driven from one worker thread.
 * go creates the application, then waits for work or a stop and calls processQueuedFiles;
 * processFile, the override for one file, runs the action and either passes the file on or hands
 * it back with the error. An action needs a live application, so CreateInstance is called at the
 * start, before each file and in restartApp. The free functions at the end build the worker's
 * settings and connect it to the scheduler and the Photoshop queue.
 */
#include "indesign/CPhotoShop.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/QueuedFiles.h"
#include "engine/EngineServices.h"
#include "engine/WorkerRegistry.h"
#include "engine/socket/StatusText.h"
#include "indesign/PhotoshopAction.h"
#include "model/files/File.h"
#include "model/files/FileQueues.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"
#include "standins/AcrobatSaveAsRegistry.h"
#include "standins/StandinFaults.h"

#include <QCoreApplication>

#include <algorithm>

using platform::standin::ActionDescriptor;
using platform::standin::AutomationError;
using platform::standin::charId;
using platform::standin::PhotoshopApplication;

namespace {

constexpr char classesRoot[] = "HKEY_CLASSES_ROOT\\";
constexpr char automationSource[] = "Adobe Photoshop";

// The default value of a key of registry.ini, or empty.
QString defaultValue(platform::IniProfile& registry, const QString& key) {
  return platform::standin::RegistryKey(registry, QLatin1String(classesRoot) + key)
      .value(QStringLiteral("@"))
      .value_or(QString())
      .left(500);
}

}  // namespace

// The base class is initialised first, so environment.services is read before the move into
// environment_ empties it.
CPhotoShop::CPhotoShop(PhotoshopEnvironment environment)
    : QueueWorker(QStringLiteral("CPhotoShop"), longStopTimeout, environment.services,
                  {filePhotoshopQueue, filePhotoshopProcessing}),
      environment_(std::move(environment)) {}

CPhotoShop::~CPhotoShop() = default;

QStringList CPhotoShop::actionNames() const {
  std::lock_guard guard(namesMutex_);
  return actionNames_;
}

void CPhotoShop::CreateInstance() {
  if (application_) return;
  // The class of the current version: Photoshop.Application\CurVer names the
  // versioned ProgID, whose "<name>.1\CLSID" holds the class id.
  QString classId;
  const QString current = defaultValue(*environment_.registry, QStringLiteral("Photoshop.Application\\CurVer"));
  // A CurVer of Photoshop.Application.9 leads to the key Photoshop.Application.9.1\CLSID. If
  // either lookup gives nothing, classId stays empty and the default class is created below.
  if (!current.isEmpty()) classId = defaultValue(*environment_.registry, QStringLiteral("%1.1\\CLSID").arg(current));
  debugLog("CPhotoShop::CreateInstance() starting %s", classId);
  try {
    application_ = PhotoshopApplication::create(
        classId.isEmpty() ? QString::fromLatin1(platform::standin::photoshopDefaultClassId) : classId,
        *environment_.registry, environment_.application);
    lastResult_ = 0;
  } catch (const AutomationError& e) {
    lastResult_ = e.code();
    // Set before throwFail leaves the function, or a thread waiting for the attempt to end would
    // keep waiting.
    readyEvent_.set();
    throwFail("Could not init photoshop error %x (%lu)", e.code(), e.code());
  }
  try {
    application_->setFlag(0);
    // The names are fetched before the lock is taken, so a reader on the settings page does not
    // have to wait for this call into Photoshop.
    const QStringList names = application_->actionNames();
    std::lock_guard guard(namesMutex_);
    actionNames_ = names;
  } catch (const AutomationError& e) {
    // The next attempt starts the application anew.
    application_.reset();
    readyEvent_.set();
    const QString text = QString::fromStdString(e.what());
    throwFail("Photoshop COM error %lu error %s %s %s", e.code(), text, automationSource, text);
  }
  readyEvent_.set();
}

void CPhotoShop::Close() {
  if (application_) {
    try {
      application_->quit();
    } catch (const AutomationError& e) {
      const QString text = QString::fromStdString(e.what());
      debugLog("COM error %lu error %s %s %s", e.code(), text, automationSource, text);
    }
  }
  {
    std::lock_guard guard(namesMutex_);
    actionNames_.clear();
  }
  // Releasing the object ends its process by the child's id, if the quit did not.
  application_.reset();
}

void CPhotoShop::restartApp() {
  Close();
  CreateInstance();
}

bool CPhotoShop::checkResult(const ActionDescriptor& result) {
  // Without an error entry lastErrorText_ and lastResult_ keep their earlier values, so they
  // belong to this event only after a true result.
  if (!result.hasKey(charId("Msge"))) return false;
  try {
    lastErrorText_ = result.getString(charId("Msge"));
    lastResult_ = 0;
  } catch (const AutomationError& e) {
    lastErrorText_ = QString::fromStdString(e.what());
    lastResult_ = e.code();
  }
  return true;
}

void CPhotoShop::go() {
  const FileQueueThread marker(FileQueue::photoShop);
  debugLog("CPhotoShop::go()");
  // The ready event stays set after a failed creation: a waiter that came
  // too late for the moment it was set still passes and finds no actions.
  const auto ended = [](const CWException& e) {
    socketlink::setStatusText(platform::formatText("Photoshop error : %s", e.message()));
  };
  try {
    CreateInstance();
  } catch (const CWException& e) {
    ended(e);
    return;
  }
  // Files queued while the worker was stopped are taken at once.
  workEvent().set();
  for (;;) {
    // 0 means stop, timedOut means that 1,800,000 ms, half an hour, passed without work, and any
    // other value means that files may be waiting.
    const int woken = waitStopOrWork(idleWaitMs);
    if (woken == 0) break;
    if (woken == platform::Event::timedOut) {
      try {
        watchdog();
      } catch (const CWException& e) {
        ended(e);
        return;
      }
      continue;
    }
    processQueuedFiles();
  }
  Close();
  readyEvent_.reset();
}

void CPhotoShop::processFile(File& file, actions::AConvert& action) {
  try {
    startFile(file);
    // A restart that could not create the application again left none: try
    // once more before the file reaches the application, else the file waits
    // for its retry.
    try {
      CreateInstance();
    } catch (const CWException& e) {
      // Rethrowing with the message alone drops the fail-now flag of the original exception, which
      // is what lets the file wait for a retry instead of failing at once.
      throw CWException(e.message());
    }
    photoshopAction(*this, action, file);
    // clearfile pairs with startFile and runs on each path before the file is passed on or handed
    // back.
    clearfile();
    passOnConvertedFile(file, environment_.services->fileLogs);
  } catch (const CWException& e) {
    clearfile();
    debugLog(" exception in photoshop thread (%lu) %s%s error : %s %x", threadId(), file.folder, file.name,
             e.message(), traceAddress(&file));
    handBackFailedFile(file, e);
  } catch (const AutomationError& e) {
    const QString text = QString::fromStdString(e.what());
    debugLog("CPhotoShop::go COMcrash %lu %s error %s %s %s", e.code(), file.tempName, text,
             automationSource, text);
    clearfile();
    handBackFailedFile(file, CWException(QStringLiteral("A dll has crashed")));
  }
}

PhotoshopEnvironment photoshopEnvironmentFor(const QString& programFolder, const platform::IniProfile& profile,
                                             std::shared_ptr<EngineServices> services) {
  PhotoshopEnvironment environment;
  // Read before services is moved away on the next line. The flag is shared with the engine
  // services, so setting it on either side is seen by the other.
  environment.enabled = services->photoshopEnabled;
  environment.services = std::move(services);
  environment.registry =
      std::make_shared<platform::IniProfile>(platform::joinPath(programFolder, QStringLiteral("registry.ini")));
  environment.application.defaultProgram =
      platform::joinPath(QCoreApplication::applicationDirPath(), QStringLiteral("vandrel-photoshop"));
  const int seconds = profile.getInt(QStringLiteral("Settings"), QStringLiteral("photoshoptimelimit"), 600);
  // The limit is held between one second and one day: 600 becomes 600,000 ms, 0 becomes 1,000 ms,
  // and the largest value, 86,400,000, still fits into 32 bits.
  environment.application.callTimeoutMs = std::uint32_t(std::clamp(seconds, 1, 86'400)) * 1000u;
  return environment;
}

std::shared_ptr<CPhotoShop> registerPhotoshopWorker(WorkerRegistry& registry, PhotoshopEnvironment environment) {
  const std::shared_ptr<EngineServices> services = environment.services;
  auto worker = std::make_shared<CPhotoShop>(std::move(environment));
  // The condition holds only a weak pointer, so it does not keep the worker alive; a worker that
  // is gone counts as not enabled.
  registry.add(WorkerSlot::photoShop, worker, [weak = std::weak_ptr<CPhotoShop>(worker)] {
    const auto alive = weak.lock();
    return alive && alive->enabled();
  });
  if (services) services->flowModel.fileQueueWakes().set(FileQueue::photoShop, wakeWhileAlive(worker));
  return worker;
}

void unregisterPhotoshopWorker(WorkerRegistry& registry, FlowModel& model, const CPhotoShop& worker) {
  // The wake is taken out first, so the queue no longer points at the worker when the registry
  // drops it.
  model.fileQueueWakes().set(FileQueue::photoShop, {});
  registry.remove(worker);
}
