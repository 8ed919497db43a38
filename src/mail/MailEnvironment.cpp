/*
 * Gathers what the mail workers need from the ini profile, the command line and the engine's
 * services. Ini values are read once here, while poll interval and alert settings are functions
 * that take a new snapshot at each call.
 */
#include "mail/MailEnvironment.h"

#include "app/CommandLine.h"
#include "engine/EngineServices.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MailSettings.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

namespace {

// Returns a copy, so the caller does not depend on how long the snapshot lives.
RootSettings currentSettings(SettingsFile& file) { return *file.snapshot(); }

}  // namespace

MailEnvironment mailEnvironmentFor(const platform::IniProfile& profile, const CommandLineSwitches& switches,
                                   std::shared_ptr<EngineServices> services) {
  const QString section = QStringLiteral("Settings");
  MailEnvironment environment;
  // A plain pointer into the services; the shared pointer stored beside it keeps it valid.
  environment.model = &services->flowModel;
  environment.services = services;
  environment.runState = services->flowModel.sharedRunState();
  environment.security.tls.caFile = profile.getString(section, QStringLiteral("mailcafile"));
  environment.security.tls.verifyPeer = profile.getInt(section, QStringLiteral("mailverifypeer"), 1) != 0;
  environment.security.allowCleartextPasswords = profile.getInt(section, QStringLiteral("mailcleartextpasswords"), 0) != 0;
  // Seconds become milliseconds: 90 gives 90,000, while 0 or a negative value counts as one
  // second.
  environment.replyTimeoutMs = std::max(1, profile.getInt(section, QStringLiteral("mailreplytimeout"), 90)) * 1000;
  environment.logMail = switches.logmail;
  environment.journalFolder = platform::programFolder();
  environment.importNamespace =
      profile.getString(section, QStringLiteral("quorvanenamespace"), QuorvaneClientSettings{}.importNamespace);
  // Captures the shared pointer by value, so the services live as long as the function does.
  environment.pollInterval = [services] { return currentSettings(services->settingsFile).mailpollinterval; };
  environment.alertSettings = [services] { return currentSettings(services->settingsFile).alertMail; };
  return environment;
}
