#include "model/xml/ProxyType.h"

namespace {

bool isFtpProxy(const proxyType& proxy) { return proxy.isFtp; }
bool isHttpProxy(const proxyType& proxy) { return !proxy.isFtp; }

}  // namespace

// The FTP proxy writes its type and its authentication as the FTP client
// takes it, the HTTP proxy its switch and its authentication flag; both read
// all of them. A plain-text password is read where no ciphered one is (readXML).
std::span<const ProxySettingRow> proxySettingRows() {
  using P = proxyType;
  using enum SettingRead;
  static const ProxySettingRow rows[] = {
      {.attribute = "proxyport", .member = &P::port, .start = "80", .read = keep},
      {.attribute = "proxyhost", .member = &P::host, .maxLength = P::maxTextLength},
      {.attribute = "proxyuser", .member = &P::user, .maxLength = P::maxTextLength},
      {.attribute = "proxypassword",
       .member = &P::password,
       .read = ciphered,
       .maxLength = P::maxTextLength,
       .blankAfter = true},
      {.attribute = "proxytype", .member = &P::type, .read = zero, .writtenFor = isFtpProxy},
      {.attribute = "proxyenable", .member = &P::enabled, .read = one, .writtenFor = isHttpProxy},
      {.attribute = "proxyauthentication",
       .member = &P::authentication,
       .read = one,
       .writtenFor = isHttpProxy,
       .blankAfter = true},
      {.attribute = "proxyauthentication",
       .member = &P::ftpAuthentication,
       .read = trueAsMinusOne,
       .writtenFor = isFtpProxy,
       .blankAfter = true},
  };
  return rows;
}

proxyType::proxyType(QString prefix, bool isFtp) : prefix(std::move(prefix)), isFtp(isFtp) {
  setStartValues(*this, proxySettingRows());
}

void proxyType::readXML(const XmlAttributes& element, const PasswordDecoder& decipher) {
  readSettingRows(*this, proxySettingRows(), element, prefix, decipher);
  // A password in clear (entered by hand) is used, and being read it is not
  // kept: the next save stores it ciphered only.
  const QString clearName = prefix + QStringLiteral("proxypassword");
  const std::optional<QString> clear = element.attribute(clearName);
  if (clear && !element.attribute(clearName + QStringLiteral("c2"))) {
    password = cutSettingText(*clear, clearName, maxTextLength);
  }
}

void proxyType::writeXML(QString& text, const PasswordEncoder& cipher) const {
  writeSettingRows(text, *this, proxySettingRows(), prefix, cipher);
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
