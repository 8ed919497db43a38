// vandrel-photoshop: the Photoshop stand-in's application process. The
// program starts it as the local server of Photoshop's class (registry.ini)
// and talks to it through its standard input and output, one JSON request
// and reply a line (standins/PhotoshopServer.h). Its recorded
// actions are read at start from "PhotoshopActions.txt" in the program
// folder; what cannot be read there is written to standard error.
//
// Exit codes: 0 after a quit request or the end of the input, 1 a request
// line longer than the limit, 3 the photoshop.start fault.
#include "platform/Paths.h"
#include "standins/PhotoshopServer.h"
#include "standins/StandinFaults.h"

#include <QCoreApplication>

#include <cstdio>

using namespace platform::standin;

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  if (faultSwitchOn("photoshop.start")) return 3;
  const QString folder = platform::programFolder();
  PhotoshopActionSet actions =
      PhotoshopActionSet::load(platform::joinPath(folder, QStringLiteral("PhotoshopActions.txt")));
  for (const QString& problem : actions.problems) {
    std::fprintf(stderr, "PhotoshopActions.txt %s\n", qPrintable(problem));
  }
  PhotoshopServer server(std::move(actions), folder);
  QByteArray line;
  bool quit = false;
  for (int c = std::getchar(); c != EOF && !quit; c = std::getchar()) {
    if (c != '\n') {
      if (line.size() == PhotoshopServer::maxRequestBytes) return 1;
      line.append(char(c));
      continue;
    }
    const QByteArray reply = server.handle(line, quit) + '\n';
    std::fwrite(reply.constData(), 1, std::size_t(reply.size()), stdout);
    std::fflush(stdout);
    line.clear();
  }
  return 0;
}
