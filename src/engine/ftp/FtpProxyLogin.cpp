/*
 * Works out, without sending anything, where to connect and which login steps to take in which
 * order. A direct login is a single USER step at the target; with a proxy, the address is the
 * proxy's and the switch appends the steps its type needs. The order of `steps` is the order of
 * the dialogue, so a proxy's own login stands before the step that names or logs in to the target.
 */
#include "engine/ftp/FtpProxyLogin.h"

namespace ftp {
namespace {

// "host" for the standard port, "host:port" otherwise (the proxies' own notation).
QString hostText(const FtpLoginTarget& target) {
  // Port 2121 on "h" gives "h:2121".
  return target.port == 21 ? target.host : QStringLiteral("%1:%2").arg(target.host).arg(target.port);
}

FtpLoginStep user(const QString& name, const QString& password, const QString& account = {}) {
  FtpLoginStep step;
  step.command = QStringLiteral("USER ") + name;
  step.password = password;
  step.account = account;
  return step;
}

FtpLoginStep command(const QString& text) {
  FtpLoginStep step;
  step.kind = FtpLoginStep::Command;
  step.command = text;
  return step;
}

}  // namespace

FtpLoginPlan planLogin(const FtpLoginTarget& target, const FtpProxySettings& proxy) {
  FtpLoginPlan plan;
  const FtpLoginStep direct = user(target.user, target.password);
  // A proxy type without a host counts as no proxy.
  if (proxy.type == FtpProxyType::None || proxy.host.isEmpty()) {
    plan.connectHost = target.host;
    plan.connectPort = target.port;
    plan.steps.push_back(direct);
    return plan;
  }
  plan.connectHost = proxy.host;
  plan.connectPort = proxy.port;
  const QString host = hostText(target);
  // Types 6 to 8 are chosen without proxy authentication: log in to the proxy only when it has a user.
  const bool proxyLogin = !proxy.user.isEmpty();
  switch (proxy.type) {
    // Already handled by the early return; the case keeps the switch complete.
    case FtpProxyType::None:
      break;
    case FtpProxyType::UserAtHost:
      plan.steps.push_back(user(target.user + QLatin1Char('@') + host, target.password));
      break;
    case FtpProxyType::HostAfterLogin:
      plan.steps.push_back(user(proxy.user, proxy.password));
      plan.steps.push_back(user(target.user + QLatin1Char('@') + host, target.password));
      break;
    case FtpProxyType::AtProxyUserAtHost:
      // Both logins travel in one step: target user "bob" and proxy user "px" give "USER
      // bob@px@host", with the passwords joined in the same order.
      plan.steps.push_back(user(target.user + QLatin1Char('@') + proxy.user + QLatin1Char('@') + host,
                                target.password + QLatin1Char('@') + proxy.password));
      break;
    case FtpProxyType::HostProxyUser: {
      // The proxy's password goes out as the account, and `forceAccount` has it sent even when the
      // server does not ask for one.
      FtpLoginStep step = user(target.user + QLatin1Char('@') + host + QLatin1Char(' ') + proxy.user, target.password,
                               proxy.password);
      step.forceAccount = true;
      plan.steps.push_back(step);
      break;
    }
    case FtpProxyType::ProxyUserAtHost:
      // The host is named in the proxy's login here, so the second USER carries the target's plain
      // user name.
      plan.steps.push_back(user(proxy.user + QLatin1Char('@') + host, proxy.password));
      plan.steps.push_back(direct);
      break;
    case FtpProxyType::Site:
      if (proxyLogin) plan.steps.push_back(user(proxy.user, proxy.password));
      // This names the target server, so it has to come before the target's own login.
      plan.steps.push_back(command(QStringLiteral("SITE ") + host));
      plan.steps.push_back(direct);
      break;
    case FtpProxyType::Open:
      if (proxyLogin) plan.steps.push_back(user(proxy.user, proxy.password));
      plan.steps.push_back(command(QStringLiteral("OPEN ") + host));
      plan.steps.push_back(direct);
      break;
    case FtpProxyType::Transparent:
      // The proxy sits on the way to the server: connect to the server, the proxy answers first.
      plan.connectHost = target.host;
      // Replaces the proxy address set above the switch. The proxy's host must still be filled in,
      // or the early return plans a direct login without the proxy's user.
      plan.connectPort = target.port;
      if (proxyLogin) plan.steps.push_back(user(proxy.user, proxy.password));
      plan.steps.push_back(direct);
      break;
  }
  return plan;
}

}  // namespace ftp
