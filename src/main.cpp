// The vandrel program: the application object's start, service loop and exit.
#include "app/CVandrelApp.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  CVandrelApp& app = CVandrelApp::instance();
  if (!app.InitInstance(QCoreApplication::applicationFilePath(), application.arguments().mid(1))) {
    app.ExitInstance();
    return 1;
  }
  const int code = app.run();
  app.ExitInstance();
  return code;
}
