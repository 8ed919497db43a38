// An INI profile (Vandrel.ini, registry.ini) read, then written back.
#include "FuzzSupport.h"

#include "platform/IniProfile.h"

// No result is checked, so an input shows a fault only when one of the calls crashes, hangs or
// throws.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("profile.ini"), fuzzsupport::bytes(data, size));
  platform::IniProfile profile(path);
  profile.getString(QStringLiteral("Settings"), QStringLiteral("developers"));
  // Must precede the removeKey of this same key, or a crashcount in the input would never be
  // parsed as a number.
  profile.getInt(QStringLiteral("Data"), QStringLiteral("crashcount"), 7);
  profile.writeString(QStringLiteral("Settings"), QStringLiteral("fuzz"), QStringLiteral("1"));
  profile.removeKey(QStringLiteral("Data"), QStringLiteral("crashcount"));
  return 0;
}
