// Writes the man page vandrel.1 from the help texts of the program (a build
// step: the page cannot drift from `vandrel --help`).
#include "app/CommandLineHelp.h"

#include <QFile>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: vandrel_manpage <file>\n", stderr);
    return 2;
  }
  QFile page(QString::fromLocal8Bit(argv[1]));
  if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate) || page.write(manPage().toUtf8()) < 0 || !page.flush()) {
    std::fprintf(stderr, "vandrel_manpage: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
