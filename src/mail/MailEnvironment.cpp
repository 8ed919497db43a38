#include "mail/MailEnvironment.h"

#include "app/CommandLine.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/FlowModel.h"
#include "model/MailSettings.h"
#include "model/RootSettings.h"
#include "model/SettingsFile.h"
#include "platform/IniProfile.h"

namespace {

RootSettings currentSettings() {
  SettingsFile& file = SettingsFile::global();
  std::lock_guard lock(file.settingsLock());
  return file.settings();
}

}  // namespace

MailEnvironment mailEnvironmentFor(const platform::IniProfile& profile, const CommandLineSwitches& switches,
                                   std::shared_ptr<EngineServices> services) {
  const QString section = QStringLiteral("Settings");
  MailEnvironment environment;
  environment.services = std::move(services);
  environment.model = &FlowModel::instance();
  environment.security.tls.caFile = profile.getString(section, QStringLiteral("mailcafile"));
  environment.security.tls.verifyPeer = profile.getInt(section, QStringLiteral("mailverifypeer"), 1) != 0;
  environment.security.allowCleartextPasswords = profile.getInt(section, QStringLiteral("mailcleartextpasswords"), 0) != 0;
  environment.replyTimeoutMs = std::max(1, profile.getInt(section, QStringLiteral("mailreplytimeout"), 90)) * 1000;
  environment.logMail = switches.logmail;
  environment.importNamespace =
      profile.getString(section, QStringLiteral("quorvanenamespace"), QuorvaneClientSettings{}.importNamespace);
  environment.pollInterval = [] { return currentSettings().mailpollinterval; };
  environment.alertSettings = [] {
    KeptAttributes attributes;
    for (const RootSettings::Kept& kept : currentSettings().kept) attributes.push_back(kept.attribute);
    emailSendStruct record;
    record.readXML(attributes);
    return record;
  };
  return environment;
}
