// A mirror hot folder inside another one: a directory the outer folder had
// already read, moved into the inner folder, is known there by its identity
// from the outer folder's tree, so the inner folder does not take its
// handled files as new arrivals; files that arrive later are taken.
#include "CheckCases.h"
#include "ServiceHome.h"

#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

// The names delivered into `folder` and below it (a sub folder's file may keep its folder).
QStringList delivered(const QString& folder) {
  QStringList names;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    names << QFileInfo(it.next()).fileName();
  }
  names.sort();
  return names;
}

// "Inner" (folder 4, placed inside Outer's folder below) copies its files
// to "notify", "Outer" (folder 5) to "out". Which of the two reads a
// directory moved in first depends on when the move falls in the monitor's
// pass; the outcome does not.
const CheckCase outer{"Outer", actiontest::noProjectCode, "mirror=\"1\" recursive=\"1\"",
                      "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
const CheckCase inner{"Inner", actiontest::noProjectCode, "mirror=\"1\" recursive=\"1\"",
                      "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\"/>", {}};

TEST(NestedMirrorService, ADirectoryMovedIntoAHotFolderInsideAnotherKeepsWhatTheOuterOneHandled) {
  ServiceHome home;
  home.writeSettings({&inner, &outer});
  const QString outerPath = home.path(QStringLiteral("in-Outer"));
  const QString innerPath = outerPath + QStringLiteral("/jobs");
  QByteArray xml = testsupport::readFile(home.path(QStringLiteral("Vandrel.XML")));
  const QByteArray innerName = "name=\"" + home.path(QStringLiteral("in-Inner/")).toUtf8() + "\"";
  ASSERT_TRUE(xml.contains(innerName));
  xml.replace(innerName, "name=\"" + innerPath.toUtf8() + "/\"");
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.XML")), xml);
  ASSERT_TRUE(QDir().mkpath(innerPath));
  ASSERT_TRUE(QDir().mkpath(outerPath + QStringLiteral("/other")));
  const QString out = home.path(QStringLiteral("out"));
  const QString notify = home.path(QStringLiteral("notify"));

  VandrelProcess vandrel(home.folder(), serviceArguments);
  // A job directory arrives in the outer folder and is read there.
  ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("staging/Job"))));
  testsupport::writeFile(home.path(QStringLiteral("staging/Job/a.pdf")), "%PDF-a");
  ASSERT_TRUE(QDir().rename(home.path(QStringLiteral("staging/Job")), outerPath + QStringLiteral("/other/Job")));
  ASSERT_TRUE(eventually([&] { return delivered(out).contains(QStringLiteral("a.pdf")); }))
      << home.userLog().toStdString();

  // The operator moves it into the inner folder; files added there later are new.
  ASSERT_TRUE(QDir().rename(outerPath + QStringLiteral("/other/Job"), innerPath + QStringLiteral("/Job")));
  for (const QString& name : {QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}) {
    testsupport::writeFile(home.path(QStringLiteral("staging/") + name), "%PDF-" + name.toUtf8());
    ASSERT_TRUE(QFile::rename(home.path(QStringLiteral("staging/") + name), innerPath + QStringLiteral("/Job/") + name));
    ASSERT_TRUE(eventually([&] { return delivered(notify).contains(name); })) << home.userLog().toStdString();
  }
  EXPECT_EQ(delivered(notify), (QStringList{QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}))
      << home.trace().right(6000).toStdString();
  ServiceHome::stop(vandrel);
}

}  // namespace
