// Mac information from outside: the input as an AppleDouble companion (read
// into streams, read as a fork, its POST resources made a PFB), as a bare
// resource fork, as a PICT file and as an EtherShare resource file.
#include "FuzzSupport.h"

#include "app/CResourceFork.h"
#include "app/MacResources.h"
#include "platform/streams/FormatError.h"
#include "platform/streams/ResourceFork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace streams = platform::streams;
  const QByteArray input = fuzzsupport::bytes(data, size);
  fuzzsupport::clearScratch();
  const QString file = fuzzsupport::writeScratchFile(QStringLiteral("font"), "data");
  fuzzsupport::writeScratchFile(QStringLiteral("._font"), input);
  const QString target = fuzzsupport::writeScratchFile(QStringLiteral("target"), "data");
  readMacOSXResource(file, target);
  CResourceFork fork;
  if (fork.ReadOSX(file)) fork.extractPostScriptFont(fuzzsupport::scratchFolder() + QStringLiteral("font.pfb"));

  try {
    const streams::ResourceForkView view(input);
    for (const char* type : {"POST", "PICT"}) {
      for (const streams::ResourceEntry& resource : view.resources(type)) {
        if (resource.data.data() < input.constData() || resource.data.end() > input.constData() + input.size()) {
          __builtin_trap();
        }
      }
    }
    if (streams::postScriptFontToPfb(view).size() > input.size() + 2) __builtin_trap();
  } catch (const streams::FormatError&) {
  }
  try {
    const QByteArrayView picture = streams::pictureOfPictFile(input, file);
    if (streams::pictResourceFork(picture).size() != picture.size() + 312) __builtin_trap();
  } catch (const streams::FormatError&) {
  }

  const QString etherShare = fuzzsupport::writeScratchFile(QStringLiteral("rsrc_font"), input);
  insertResourceForkFromEtherShare(etherShare, target);
  return 0;
}
