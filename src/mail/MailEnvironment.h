// What the mail workers share: the security of their connections, the
// settings they read at each use, and the engine's services.
#pragma once

#include "mail/MailTransport.h"
#include "model/flow/RunState.h"

#include <QString>

#include <functional>
#include <memory>

struct CommandLineSwitches;
struct EngineServices;
class FlowModel;
struct emailSendStruct;

namespace platform {
class IniProfile;
}

struct MailEnvironment {
  std::shared_ptr<EngineServices> services;
  FlowModel* model = nullptr;
  // The engine's run flags (its model's): the workers and their connections
  // run while processing runs. Tests: their own.
  std::shared_ptr<RunState> runState = std::make_shared<RunState>();
  // The TLS checks and whether passwords may go in clear text.
  MailSecurity security;
  int replyTimeoutMs = 90'000;
  // `-logmail`: the text of every mail sent goes to the trace.
  bool logMail = false;
  // Where the fetch workers keep the ids of the mails they handled (the
  // program folder); empty: they keep none (tests of other things).
  QString journalFolder;
  // The namespace of the metadata files written for fetched mail.
  QString importNamespace;
  // The current `mailpollinterval` (milliseconds).
  std::function<int()> pollInterval;
  // The current alert mail settings of the installation.
  std::function<emailSendStruct()> alertSettings;
};

// From Vandrel.ini, section "Settings": "mailcafile" (trusted certificates
// of a private mail server), "mailverifypeer" (1), "mailcleartextpasswords"
// (0) and "mailreplytimeout" (seconds, 90); "quorvanenamespace"; and the
// settings file for the rest.
MailEnvironment mailEnvironmentFor(const platform::IniProfile& profile, const CommandLineSwitches& switches,
                                   std::shared_ptr<EngineServices> services);
