#include "model/xml/ProxyType.h"

#include "app/Logs.h"
#include "platform/Format.h"

namespace {

QString cut(const QString& value, const QString& name) {
  if (value.size() <= proxyType::maxTextLength) return value;
  debugLog("proxyType %s longer than %i characters, cut", name, proxyType::maxTextLength);
  return value.left(proxyType::maxTextLength);
}

}  // namespace

void proxyType::readXML(const XmlAttributes& element, const PasswordDecoder& decipher) {
  type = static_cast<qint32>(leadingDecimal(element.attribute(prefix + QLatin1String("proxytype")).value_or(QString())));
  if (const auto stored = element.attribute(prefix + QLatin1String("proxypasswordc2"))) {
    if (const auto plain = decipher ? decipher(*stored) : std::nullopt) {
      password = cut(*plain, prefix + QLatin1String("proxypassword"));
    } else {
      debugLog("proxyType %sproxypasswordc2 could not be deciphered", prefix);
    }
  }
  host = cut(element.attribute(prefix + QLatin1String("proxyhost")).value_or(QString()), prefix + QLatin1String("proxyhost"));
  user = cut(element.attribute(prefix + QLatin1String("proxyuser")).value_or(QString()), prefix + QLatin1String("proxyuser"));
  authentication = element.attribute(prefix + QLatin1String("proxyauthentication")) == QLatin1String("1");
  ftpAuthentication = authentication ? -1 : 0;
  if (const auto value = element.attribute(prefix + QLatin1String("proxyport"))) {
    port = static_cast<qint32>(leadingDecimal(*value));
  }
  enabled = element.attribute(prefix + QLatin1String("proxyenable")) == QLatin1String("1");
}

void proxyType::writeXML(QString& text, const PasswordEncoder& cipher) const {
  text += platform::formatText(" %sproxyport=\"%i\" %sproxyhost=\"%s\" %sproxyuser=\"%s\" %sproxypasswordc2=\"%s\" ",
                               prefix, port, prefix, host, prefix, user, prefix, cipher ? cipher(password) : QString());
  if (isFtp) {
    text += platform::formatText(" %sproxytype=\"%i\" %sproxyauthentication=\"%i\" ", prefix, type, prefix,
                                 ftpAuthentication == -1 ? 1 : 0);
  } else {
    text += platform::formatText(" %sproxyenable=\"%i\" %sproxyauthentication=\"%i\" ", prefix, enabled ? 1 : 0,
                                 prefix, authentication ? 1 : 0);
  }
}

void proxyType::applyToFtp(FtpProxySettings& proxy) const {
  proxy.type = type;
  if (type == 1) return;
  proxy.host = host;
  proxy.user = user;
  proxy.password = password;
  proxy.port = port;
  proxy.authentication = ftpAuthentication;
}
