// The login dialogue for each FTP proxy type: which host the control
// connection goes to and which commands log in through the proxy to the
// target server. Kept apart from the socket code so each type's sequence can
// be checked line by line.
#pragma once

#include "engine/ftp/FtpTypes.h"

#include <QString>

#include <vector>

namespace ftp {

struct FtpLoginTarget {
  QString host;
  QString user;
  QString password;
  int port = 21;
};

struct FtpLoginStep {
  enum Kind {
    User,     // USER; 230 ends the step, 331 asks for the step's PASS, 332 for ACCT (the account, if any)
    Command,  // SITE/OPEN: any 2xx answer
  };
  Kind kind = User;
  QString command;   // "USER x", "SITE host", "OPEN host"
  QString password;  // sent as PASS when the server asks for it
  QString account;   // sent as ACCT when the server asks for it, or always when `forceAccount`
  bool forceAccount = false;
};

struct FtpLoginPlan {
  QString connectHost;
  int connectPort = 21;
  std::vector<FtpLoginStep> steps;
};

FtpLoginPlan planLogin(const FtpLoginTarget& target, const FtpProxySettings& proxy);

}  // namespace ftp
