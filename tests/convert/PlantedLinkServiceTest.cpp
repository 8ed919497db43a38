// Links planted at the names the real program delivers to: Create PDF (the
// PDF and its sidecar), zip and Create XML replace the link with their own
// file and never write through it, to an existing file or a dangling name,
// and what they deliver has the delivery mode of Vandrel.ini.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::readFile;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

const QByteArray anyName = "extension=\"*\" nopccheck=\"1\" pnall=\"1\"";

void plantLink(const QString& at, const QString& to) {
  ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()), 0) << at.toStdString();
}

// The file's type and permission bits as lstat sees them; 0 when missing.
mode_t lstatMode(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

TEST(PlantedLinkService, DeliveriesReplaceALinkAtTheirNameAndNeverWriteThroughIt) {
  ServiceHome home;
  const CheckCase images{"Images", anyName, "",
                         "<action type=\"Convert\" converttype=\"0\" dpi=\"72\" downsampletype=\"1\" quality=\"85\" "
                         "writemetadata=\"1\" destinationfolderid=\"1\"/>",
                         {}};
  const CheckCase zipped{"Zip", anyName, "",
                         "<action type=\"Convert\" converttype=\"11\" zipdelay=\"0\" filepath=\"$filetitle.zip\" "
                         "destinationfolderid=\"1\" zipfolders=\"0\"/>",
                         {}};
  const CheckCase xml{"Xml", anyName, "",
                      "<action type=\"Convert\" converttype=\"6\" xmltype=\"0\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&images, &zipped, &xml});
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")), "[Files]\ndeliverymode=0640\n");
  const QString victims = home.path(QStringLiteral("victims/"));
  QDir().mkpath(victims);
  const QByteArray secret = "ssh-ed25519 AAAA the owner's key\n";
  testsupport::writeFile(victims + QStringLiteral("authorized_keys"), secret);
  const QString out = home.path(QStringLiteral("out/"));
  struct Planted {
    const char* name;
    const char* pointsTo;  // in victims/: an existing file, or a name nothing holds
  };
  const Planted planted[] = {{"photo.PDF", "authorized_keys"},
                             {"photo.XML", "made-by-photo-sidecar"},
                             {"job.zip", "authorized_keys"},
                             {"order.XML", "made-by-xml"}};
  for (const Planted& p : planted) plantLink(out + QLatin1String(p.name), victims + QLatin1String(p.pointsTo));

  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("photo.jpg"),
            readFile(testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/photo300.jpg")), "Images");
  home.drop(QStringLiteral("job.pdf"), "%PDF-1.4 job", "Zip");
  home.drop(QStringLiteral("order.xml"), "<order><item>1</item></order>", "Xml");
  for (const Planted& p : planted) {
    const QString path = out + QLatin1String(p.name);
    EXPECT_TRUE(eventually([&] { return S_ISREG(lstatMode(path)); }, 60'000))
        << p.name << " " << home.userLog().toStdString();
    EXPECT_EQ(lstatMode(path) & 07777, mode_t(0640)) << p.name;
  }
  ServiceHome::stop(vandrel);
  EXPECT_EQ(readFile(victims + QStringLiteral("authorized_keys")), secret);
  EXPECT_EQ(QDir(victims).entryList(QDir::Files | QDir::System), QStringList{QStringLiteral("authorized_keys")});
  EXPECT_TRUE(readFile(out + QStringLiteral("photo.PDF")).startsWith("%PDF-"));
  EXPECT_TRUE(readFile(out + QStringLiteral("order.XML")).contains("<item>1</item>"));
  // Nothing half-written is left beside them.
  EXPECT_TRUE(QDir(out).entryList(QDir::Hidden | QDir::Files | QDir::System).filter(QStringLiteral(".vdtmp")).isEmpty());
}

}  // namespace
