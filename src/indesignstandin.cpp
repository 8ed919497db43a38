// vandrel-indesign-standin: the InDesign application of this system, a
// process of its own that serves the automation the InDesign worker uses
// over a Unix domain socket, so that its hangs, crashes, memory use and
// restarts are those of a real process (docs/indesign.md).
//
//   vandrel-indesign-standin --socket PATH [--fonts FOLDER]... [--no-system-fonts]
//                            [--faults FILE]
//
// It ends when its parent ends. Exit codes: 2 usage or socket path, 3 no
// socket, 4 accept failed.
#include "standins/InDesignServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) return 0;  // the parent ended before the line above
  platform::standin::InDesignOptions options;
  options.fullName = QFileInfo(QFile::decodeName(argv[0])).absoluteFilePath();
  QString socketPath;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argument, "--socket") == 0 && hasValue) {
      socketPath = QFile::decodeName(argv[++i]);
    } else if (std::strcmp(argument, "--fonts") == 0 && hasValue) {
      options.fontFolders.append(QFile::decodeName(argv[++i]));
    } else if (std::strcmp(argument, "--faults") == 0 && hasValue) {
      options.faultsFile = QFile::decodeName(argv[++i]);
    } else if (std::strcmp(argument, "--no-system-fonts") == 0) {
      options.systemFonts = false;
    } else {
      socketPath.clear();
      break;
    }
  }
  if (socketPath.isEmpty()) {
    std::fputs("usage: vandrel-indesign-standin --socket PATH [--fonts FOLDER]... [--no-system-fonts] [--faults FILE]\n",
               stderr);
    return 2;
  }
  return platform::standin::runInDesignServer(socketPath, std::move(options));
}
