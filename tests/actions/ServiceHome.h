// A program folder for the tests that run the real vandrel in service mode
// on settings made of check cases (CheckCases.h): each case's flow has its
// hot folder "in-<flow>"; "out", "notify", "fail", "TEMP" and "staging" are
// made beside them.
#pragma once

#include "CheckCases.h"

#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace actiontest {

class ServiceHome {
 public:
  QString path(const QString& name) const { return home_.file(name); }
  QString userLog() const { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("Vandrel.log")))); }
  // Failure lines follow the file's move to the fail folder: wait for them.
  bool userLogShows(const QString& line) const {
    return testsupport::eventually([&] { return userLog().contains(line); });
  }
  QString trace() const { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("debugLog.txt")))); }

  // `root` goes into the root element (options); `extraFolders` are listed
  // after the cases' hot folders (ids from 4 + the number of cases on).
  void writeSettings(const std::vector<const CheckCase*>& cases, const QByteArray& root = {},
                     const QByteArray& extraFolders = {}) const {
    for (const char* folder : {"out", "notify", "fail", "TEMP", "staging"}) QDir().mkpath(path(QLatin1String(folder)));
    for (const CheckCase* c : cases) QDir().mkpath(path(QStringLiteral("in-") + QLatin1String(c->flow)));
    QByteArray xml = checkSettingsFile(home_.path(), cases, root);
    xml.replace("</folders>", extraFolders + "</folders>");
    testsupport::writeFile(path(QStringLiteral("Vandrel.XML")), xml);
  }
  // Files appear whole: written beside the hot folder, then renamed into it.
  void drop(const QString& name, const QByteArray& content, const char* flow = "Pass") const {
    const QString staged = path(QStringLiteral("staging/") + name);
    testsupport::writeFile(staged, content);
    moveIn(staged, flow);
  }
  // Moves a file made in "staging" into the flow's hot folder.
  void moveIn(const QString& staged, const char* flow) const {
    ASSERT_TRUE(QFile::rename(staged, path(QStringLiteral("in-") + QLatin1String(flow) + u'/' +
                                           QFileInfo(staged).fileName())));
  }
  static void stop(testsupport::VandrelProcess& vandrel) {
    vandrel.terminate();
    EXPECT_EQ(vandrel.waitForExit(), 0);
  }
  const QString& folder() const { return home_.path(); }

 private:
  testsupport::ProgramFolder home_;
};

}  // namespace actiontest
