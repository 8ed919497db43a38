/*
 * Decides whether processing may start by running the configuration check and remembering its
 * outcome. Root settings are turned into check settings, which the gate fetches anew for each
 * check together with its fixed hooks. Once a check passes, ready answers true without checking
 * again until reset. The list and single-node checks use the same settings and hooks but leave the
 * gate's state alone.
 */
#include "engine/ConfigurationCheck.h"

#include "app/Logs.h"
#include "app/StartMessage.h"
#include "engine/intake/IntakeServices.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MailSettings.h"
#include "model/settings/RootSettings.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"
#include "standins/DistillerProfiles.h"

#include <QStandardPaths>

CheckSettings checkSettingsFrom(const RootSettings& root, bool superdebug,
                                std::shared_ptr<intake::IntakeServices> intake) {
  CheckSettings settings;
  settings.defaultFailFolder = root.defaultfailfolder;
  settings.enableBackup = root.enablebackup;
  settings.backupFolder = root.backupfolder;
  settings.indesignFontsFolder = root.indesignfonts;
  settings.tempFolder = root.tempfolder;
  // The path as it is at this call. The lambda below shares ownership of intake, so it stays
  // usable after the caller has let go; intake must not be null.
  settings.currentTempFolder = intake->tempFolder.current();
  // One try only: the check must not wait for a folder that cannot be made.
  settings.renewTempSubFolder = [intake] { intake->tempFolder.rotateTempFolder([] { return false; }); };
  settings.superdebug = superdebug;
  settings.itemCodeUnique = root.itemcodeunique;
  settings.indesignActivationFolder = root.indesignactivation;
  settings.smsAccountSet = !root.alertsmsusername.isEmpty() && !root.alertsmspassword.isEmpty();
  settings.ghostscriptInstalled = !QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty();
  const platform::IniProfile registry(platform::joinPath(platform::programFolder(), QStringLiteral("registry.ini")));
  settings.distillerProfiles = std::make_shared<const platform::standin::DistillerProfiles>(
      platform::standin::DistillerProfiles::fromRegistry(registry));
  return settings;
}

CErrorCheck::Hooks defaultCheckHooks(mailFetchList& workers) {
  CErrorCheck::Hooks hooks;
  // The list is captured by reference and must outlive these hooks and every gate that holds a
  // copy of them.
  hooks.checkMailFetch = [&workers](FolderNode& folder, CErrorCheck& check) {
    if (!hasFetchMailSettings(folder)) return false;
    // The record lives only for this check: it is filled from the folder's attributes, reports
    // what it finds to the check and is dropped.
    emailReceiveStruct record;
    record.readXML(folder.keptAttributes);
    record.check(check, folder, check.model());
    // Whatever was found, the folder has its worker from now on.
    workers.createThread(folder);
    return true;
  };
  return hooks;
}

ConfigurationGate::ConfigurationGate(FlowModel& model, std::function<CheckSettings()> settings,
                                     CErrorCheck::Hooks hooks)
    : model_(model), settings_(std::move(settings)), hooks_(std::move(hooks)) {}

bool ConfigurationGate::ready() {
  // Held for the whole check, so inDesignNeeded and lastMessages wait while one runs.
  std::lock_guard lock(mutex_);
  if (passed_) return true;
  CErrorCheck check(model_, settings_ ? settings_() : CheckSettings{}, hooks_);
  check.setLogLines(false);
  passed_ = !check.Error(false);
  inDesignNeeded_ = passed_ && check.indesignNeeded;
  QStringList lines;
  for (const CheckMessage& message : check.messages()) lines << message.text;
  // The whole list is compared. Two errors are logged once and then stay quiet; when one is
  // mended, the lists differ and the remaining one is logged again.
  if (lines != lastMessages_) {
    for (const QString& line : lines) startMessage(StartMessageEcho::whenWatched, "%s", line);
    if (!passed_) {
      startMessage(StartMessageEcho::whenWatched,
                   "Processing is held until the configuration errors above are mended; Vandrel checks again at "
                   "every pass, no restart is needed");
    }
  }
  // Written only when a failed check came before, so a configuration that passes at the first try
  // logs no resumption.
  if (passed_ && held_) writelog("The configuration has no errors any more: processing resumes");
  held_ = !passed_;
  // A passed check starts from scratch: its warnings are logged again the
  // next time the gate closes.
  lastMessages_ = passed_ ? QStringList() : lines;
  if (!passed_) debugLog("ConfigurationGate: processing waits, the configuration has errors");
  return passed_;
}

namespace {
CErrorCheck::Hooks withIconCheck(CErrorCheck::Hooks hooks, const ConfigurationGate::IconMissing& iconMissing) {
  // Without a function from the window, the icon hook the gate was built with stays in place.
  if (iconMissing) hooks.iconMissing = iconMissing;
  return hooks;
}
}  // namespace

std::unique_ptr<CErrorCheck> ConfigurationGate::checkForList(const IconMissing& iconMissing, PathProbes probes) const {
  // Takes no lock, as it reads only members that are fixed at construction. A window can check
  // while ready is busy.
  auto check = std::make_unique<CErrorCheck>(model_, settings_ ? settings_() : CheckSettings{},
                                             withIconCheck(hooks_, iconMissing));
  check->setLogLines(false);
  check->setProbes(std::move(probes));
  // The result is not used here; the caller reads the findings from the returned check.
  check->Error(true);
  return check;
}

bool ConfigurationGate::recheckNode(FlowNode& node, const IconMissing& iconMissing) const {
  CErrorCheck check(model_, settings_ ? settings_() : CheckSettings{}, withIconCheck(hooks_, iconMissing));
  check.setLogLines(false);
  return check.recheckNode(node);
}

void ConfigurationGate::reset() {
  std::lock_guard lock(mutex_);
  passed_ = false;
  held_ = false;
  inDesignNeeded_ = false;
  // With the old lines forgotten, the same errors are logged again at the next failed check.
  lastMessages_.clear();
}

bool ConfigurationGate::inDesignNeeded() const {
  std::lock_guard lock(mutex_);
  // False until a check has passed, and again after a reset.
  return inDesignNeeded_;
}

QStringList ConfigurationGate::lastMessages() const {
  std::lock_guard lock(mutex_);
  return lastMessages_;
}
