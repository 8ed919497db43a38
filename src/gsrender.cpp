// vandrel-gsrender: renders one file with the Ghostscript library and its
// display device, in a process of its own so that a time limit can end it
// and a library fault cannot end the service. The last page the display
// received is written as a 24-bit BMP.
//
//   vandrel-gsrender OUTPUT.bmp DPI INPUT [ADDITIONAL-ARGUMENT...]
//
// DPI may hold a decimal fraction.
// The additional arguments come before the input, each one argument.
// Exit codes: 0 rendered (no output file when no page came), 1 Ghostscript
// failed (its messages are on standard error), 2 usage, 3 no library,
// 4 the BMP could not be written.
#include "platform/ghostscript/BmpFile.h"
#include "platform/ghostscript/GSAPI.h"
#include "platform/ghostscript/GSCallback.h"
#include "platform/ghostscript/GSSettings.h"

#include <QFile>
#include <QString>

#include <cstdio>

using namespace platform::ghostscript;

int main(int argc, char* argv[]) {
  if (argc < 4) {
    std::fputs("usage: vandrel-gsrender OUTPUT.bmp DPI INPUT [ADDITIONAL-ARGUMENT...]\n", stderr);
    return 2;
  }
  const QString output = QFile::decodeName(argv[1]);
  bool ok = false;
  // A fraction is allowed: a zoom in percent gives one (416 % is 299.52 dpi).
  const double dpi = QByteArray(argv[2]).toDouble(&ok);
  if (!ok || !(dpi >= 1 && dpi <= 10000)) return 2;
  GSSettings settings;
  GSCallback display;
  settings.attachDisplay(&display);
  for (int i = 4; i < argc; ++i) settings.add(QFile::decodeName(argv[i]));
  settings.add(QStringLiteral("-f"));
  settings.add(QFile::decodeName(argv[3]));
  settings.add(QStringLiteral("-dUseCIEColor"));
  settings.resolution = dpi;
  Bitmap page;
  {
    GSAPI gs([](bool error, QByteArrayView text) {
      std::fwrite(text.data(), 1, std::size_t(text.size()), error ? stderr : stdout);
    });
    gs.init(settings);
    if (!gs.isLoaded()) {
      std::fputs("Could not load the Ghostscript dll. Make sure it is installed on your system.\n", stderr);
      return 3;
    }
    std::fflush(stdout);
    if (gs.hasFailed()) {
      std::fprintf(stderr, "Ghostscript ended with code %d\n", gs.lastResult());
      return 1;
    }
    page = display.getBitmap();
  }
  if (page.empty()) return 0;
  return writeBmp(page, dpi, output) ? 0 : 4;
}
