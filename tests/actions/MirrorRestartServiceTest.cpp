// A hot folder that copies its files and leaves the originals (mirror 2),
// in the real program across a restart: the originals it already took are
// not taken again, and a file that arrives while it is down is.
#include "CheckCases.h"
#include "ServiceHome.h"

#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

TEST(MirrorRestartService, OriginalsLeftInTheFolderAreNotTakenAgainAfterARestart) {
  ServiceHome home;
  const CheckCase copies{"Copies", actiontest::noProjectCode, "mirror=\"2\"",
                         "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&copies});
  const QString out = home.path(QStringLiteral("out"));
  {
    VandrelProcess vandrel(home.folder(), serviceArguments);
    home.drop(QStringLiteral("first.pdf"), "%PDF-first", "Copies");
    ASSERT_TRUE(eventually([&] { return filesIn(out) == QStringList{QStringLiteral("first.pdf")}; }))
        << home.userLog().toStdString();
    ServiceHome::stop(vandrel);
  }
  ASSERT_TRUE(QFile::remove(out + QStringLiteral("/first.pdf")));
  home.drop(QStringLiteral("second.pdf"), "%PDF-second", "Copies");

  VandrelProcess vandrel(home.folder(), serviceArguments);
  ASSERT_TRUE(eventually([&] { return filesIn(out).contains(QStringLiteral("second.pdf")); })) << home.userLog().toStdString();
  // The next file shows that later passes did not take the original either.
  home.drop(QStringLiteral("third.pdf"), "%PDF-third", "Copies");
  ASSERT_TRUE(eventually([&] { return filesIn(out).contains(QStringLiteral("third.pdf")); })) << home.userLog().toStdString();
  EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("second.pdf"), QStringLiteral("third.pdf")}))
      << home.trace().right(4000).toStdString();
  EXPECT_EQ(filesIn(home.path(QStringLiteral("in-Copies"))),
            (QStringList{QStringLiteral("first.pdf"), QStringLiteral("second.pdf"), QStringLiteral("third.pdf")}));
  ServiceHome::stop(vandrel);
}

}  // namespace
