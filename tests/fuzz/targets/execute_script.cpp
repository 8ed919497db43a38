// A script of the Execute Script convert type run by the script host with
// the file variables as a file's would be, under a one-second time limit:
// the engine's own parser and run-time meet any text, and the limits of
// time and memory end what runs away.
#include "FuzzSupport.h"

#include "app/CWException.h"
#include "convert/CScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CScript script(1, QString::fromUtf8(fuzzsupport::bytes(data, size)), 1000);
  try {
    script.startEngine();
    script.runScript({{QStringLiteral("$filename"), QStringLiteral("a \"$(x)\" 'b'.pdf")},
                      {QStringLiteral("$tempfile"), fuzzsupport::scratchFolder() + QStringLiteral("a.pdf")},
                      {QStringLiteral("$filesize"), QStringLiteral("12"), true}});
  } catch (const CWException&) {
  }
  return 0;
}
