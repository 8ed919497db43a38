// The FTP Proxy page's test: logs in through the proxy being edited to a
// server the installation names (Vandrel.ini, section "Settings":
// proxytesthost, proxytestport, proxytestuser, proxytestpasswordc2; no
// server is built in) and downloads "version.txt" from its start folder into
// the program folder, refused while it arrives past its announced size or
// ftpProxyTestFileLimit.
#pragma once

#include "engine/ftp/FtpTypes.h"
#include "model/xml/ProxyType.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {
class IniProfile;
}

inline constexpr std::uint64_t ftpProxyTestFileLimit = 64 * 1024;

struct FtpProxyTestServer {
  QString host;
  int port = 21;
  QString user;      // empty: "anonymous"
  QString password;  // in clear in memory only
};

// A password typed in clear into the profile (`proxytestpassword`) stored
// ciphered in its place (`proxytestpasswordc2`): at start-up, once the
// settings have keyed the cipher.
void storeProxyTestPasswordCiphered(platform::IniProfile& profile);

// The test server of the installation; none when no host is set. A
// password typed in clear (`proxytestpassword`) is taken and stored
// ciphered in its place.
std::optional<FtpProxyTestServer> ftpProxyTestServerFrom(platform::IniProfile& profile);

// "No Error", or "error : " and what failed ("Could not connect %lu %s",
// "Error downloading %s"), with no password in it. `status` gets the steps.
QString runFtpProxyTest(const FtpProxyTestServer& server, const proxyType& proxy, const ftp::FtpTimeouts& timeouts,
                        const QString& programFolder, const std::function<void(const QString&)>& status);
