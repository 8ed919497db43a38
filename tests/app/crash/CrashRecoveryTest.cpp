#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include "app/crash/CrashRecovery.h"
#include "app/Logs.h"
#include "app/cipher/PasswordCipher.h"
#include "platform/TextCodec.h"
#include "platform/IniProfile.h"
#include "support/TestSupport.h"

namespace {

const QString recoverySection = QStringLiteral("Crash");
const QString base = QStringLiteral("Vandrel10_0628_121748.");

// Records what would go into the zip and what would be sent.
class RecordingUploader : public CrashReportUploader {
 public:
  struct Added {
    QString name;
    qint64 skip;
    QByteArray content;
  };
  bool zipCreatable = true;
  bool zipCloses = true;
  bool uploadSucceeds = true;
  QString zipPath;
  std::vector<Added> added;
  QStringList uploaded;

  bool createZip(const QString& path) override {
    zipPath = path;
    if (zipCreatable) testsupport::writeFile(path, "zip");
    return zipCreatable;
  }
  AddResult addFile(const QString& path, const QString& name, qint64 skip) override {
    added.push_back({name, skip, testsupport::readFile(path).mid(skip)});
    return {};
  }
  AddResult addBytes(const QString& name, const QByteArray& content) override {
    added.push_back({name, 0, content});
    return {};
  }
  bool closeZip() override { return zipCloses; }
  bool upload(const QString& path, const DumpServerSettings&, platform::Event&, const ListLine&, const Progress&) override {
    uploaded << QFileInfo(path).fileName();
    return uploadSucceeds;
  }

  const Added* find(const QString& name) const {
    for (const Added& a : added) {
      if (a.name == name) return &a;
    }
    return nullptr;
  }
};

struct Fixture {
  testsupport::ProgramFolder folder;
  platform::IniProfile profile{folder.file(QStringLiteral("Vandrel.ini"))};
  RecordingUploader uploader;
  QStringList listed;
  DumpServerSettings server;

  Fixture() {
    server.host = QStringLiteral("dumps.example.org");
    profile.writeString(recoverySection, QStringLiteral("DumpText"), folder.file(base));
    for (const char* suffix : {"dmp", "full.dmp", "ver"})
      testsupport::writeFile(folder.file(base + QLatin1String(suffix)), suffix);
    testsupport::writeFile(folder.file(base + QStringLiteral("xml")), R"(<vandrel passwordc2="old" a="1"/>)");
    testsupport::writeFile(folder.file(QStringLiteral("Vandrel.XML")), R"(<vandrel ftppasswordc2="new" a="2"/>)");
  }
  bool run() {
    CrashRecovery recovery(folder.path(), profile, uploader, server, [this](const QString& line) { listed << line; });
    return recovery.run(QDateTime(QDate(2010, 6, 28), QTime(12, 18)));
  }
  bool exists(const QString& name) const { return QFile::exists(folder.file(name)); }
};

}  // namespace

TEST(CrashRecovery, ZipsUploadsAndKeepsThePreCrashSettings) {
  Fixture f;
  testsupport::writeFile(f.folder.file(QStringLiteral("DB files/itemCodes.dat")), "items");
  ASSERT_TRUE(f.run());

  QStringList names;
  for (const auto& a : f.uploader.added) names << a.name;
  EXPECT_EQ(names, (QStringList{base + "dmp", base + "full.dmp", base + "ver", "debugLog.txt", "Vandrel.XML",
                                "Vandrel.ini", "Vandrel.log", "DB files/itemCodes.dat", base + "xml"}))
      << names.join(' ').toStdString();
  EXPECT_EQ(f.uploader.find(QStringLiteral("Vandrel.XML"))->content, QByteArray(R"(<vandrel a="2"/>)"));
  EXPECT_EQ(f.uploader.find(base + "xml")->content, QByteArray(R"(<vandrel a="1"/>)"));
  EXPECT_EQ(f.uploader.uploaded, QStringList{base + "zip"});

  EXPECT_FALSE(f.exists(base + "dmp"));
  EXPECT_FALSE(f.exists(base + "full.dmp"));
  EXPECT_FALSE(f.exists(base + "ver"));
  EXPECT_FALSE(f.exists(base + "zip"));
  EXPECT_TRUE(f.exists(base + "xml"));
  EXPECT_TRUE(f.listed.contains(QStringLiteral("Dumpfile uploaded")));
  EXPECT_EQ(f.profile.getInt(recoverySection, QStringLiteral("restartNumber")), 1);
}

TEST(CrashRecovery, WithoutADumpServerTheZipStaysOnDisk) {
  Fixture f;
  f.server.host.clear();
  ASSERT_TRUE(f.run());
  EXPECT_TRUE(f.uploader.uploaded.isEmpty());
  EXPECT_TRUE(f.exists(base + "zip"));
  EXPECT_TRUE(f.listed.contains(QStringLiteral("No dump server is set, ") + base + "zip stays on disk"))
      << f.listed.join(u'|').toStdString();
}

TEST(CrashRecovery, LogsContributeOnlyTheirTails) {
  Fixture f;
  Logs::instance().close();
  testsupport::writeFile(f.folder.file(QStringLiteral("debugLog.txt")), QByteArray(5'000'000, 'a') + "end");
  testsupport::writeFile(f.folder.file(QStringLiteral("Vandrel.log")), QByteArray(150'000, 'b'));
  testsupport::writeFile(f.folder.file(QStringLiteral("failed.log")), QByteArray(100, 'c'));
  ASSERT_TRUE(f.run());
  // The trace grows while the recovery traces; what is stored is its last 2,000,000 bytes.
  const auto* trace = f.uploader.find(QStringLiteral("debugLog.txt"));
  EXPECT_EQ(trace->content.size(), CrashRecovery::traceTail);
  EXPECT_EQ(f.uploader.find(QStringLiteral("Vandrel.log"))->content.size(), CrashRecovery::logTail);
  EXPECT_EQ(f.uploader.find(QStringLiteral("failed.log"))->content, QByteArray(100, 'c'));
}

// Every secret the program knows, wherever and however a file repeats it,
// is gone from the zip; the files on disk stay as they are.
TEST(CrashRecovery, TheZipHoldsNoSecretInAnyForm) {
  Fixture f;
  Logs::instance().close();
  const QString ftpPassword = QStringLiteral("Xq7!pass&word");
  const QString urlPassword = QStringLiteral("Ur1@Secret");
  const QString dumpPassword = QStringLiteral("Dump$ecret9");
  const QString profilePassword = QStringLiteral("Pr0file-pw");
  testsupport::writeFile(f.folder.file(QStringLiteral("Vandrel.XML")),
                         "<vandrel ftppasswordc2=\"" + encodePassword(ftpPassword).toLatin1() +
                             "\" urlalerttext=\"http://alice:Ur1%40Secret@alerts.example/x?a=1\" user=\"bob\"/>");
  f.profile.writeString(recoverySection, QStringLiteral("dumppasswordc2"), encodePassword(dumpPassword));
  f.profile.writeString(QStringLiteral("Proxy"), QStringLiteral("proxypassword"), profilePassword);
  f.server.password = dumpPassword;

  const QByteArray basic = QByteArray("bob:").append(ftpPassword.toUtf8()).toBase64();
  const QByteArray wide = platform::toUtf16LE(urlPassword);
  QByteArray trace = "login with " + ftpPassword.toUtf8() + "\nquery pw=" + QUrl::toPercentEncoding(ftpPassword) +
                     "\nAuthorization: Basic " + basic + "\nwide " + wide + "\ncalling http://alice:Ur1%40Secret@alerts.example/x\n" +
                     "stored " + encodePassword(ftpPassword).toLatin1() + "\n";
  testsupport::writeFile(f.folder.file(QStringLiteral("debugLog.txt")), trace);
  testsupport::writeFile(f.folder.file(QStringLiteral("Vandrel.log")),
                         "dump login " + dumpPassword.toUtf8() + " proxy " + profilePassword.toUtf8() + "\n");
  testsupport::writeFile(f.folder.file(QStringLiteral("DB files/files.xml")),
                         "<f url=\"ftp://carl:" + QUrl::toPercentEncoding(dumpPassword).toLower() + "@h/\"/>");
  ASSERT_TRUE(f.run());

  std::vector<QByteArray> forbidden{basic, wide, "alice", "Ur1%40Secret", encodePassword(ftpPassword).toLatin1(),
                                    encodePassword(dumpPassword).toLatin1()};
  for (const QString& secret : {ftpPassword, urlPassword, dumpPassword, profilePassword}) {
    forbidden.push_back(secret.toUtf8());
    forbidden.push_back(QUrl::toPercentEncoding(secret));
    forbidden.push_back(QUrl::toPercentEncoding(secret).toLower());
    forbidden.push_back(secret.toUtf8().toBase64());
    forbidden.push_back(platform::toUtf16LE(secret));
  }
  QStringList names;
  for (const auto& added : f.uploader.added) {
    names << added.name;
    for (const QByteArray& form : forbidden) {
      EXPECT_FALSE(added.content.contains(form)) << added.name.toStdString() << " holds " << form.toStdString();
    }
  }
  for (const char* name : {"debugLog.txt", "Vandrel.XML", "Vandrel.ini", "Vandrel.log", "DB files/files.xml"}) {
    EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
  }
  EXPECT_TRUE(f.uploader.find(QStringLiteral("Vandrel.XML"))->content.contains("urlalerttext=\"http://alerts.example/x?a=1\""));
  EXPECT_TRUE(f.uploader.find(QStringLiteral("debugLog.txt"))->content.contains("login with ********"));
  EXPECT_TRUE(testsupport::readFile(f.folder.file(QStringLiteral("Vandrel.log"))).contains(dumpPassword.toUtf8()))
      << "the file on disk is unchanged";
}

// Passwords ciphered with the key of a key file, or with passwordkey, are
// known as well: a log line that repeats one in clear goes out masked.
TEST(CrashRecovery, PasswordsCipheredWithAnotherKeyAreMaskedToo) {
  const QByteArray fileKey = "key-of-the-file-7";
  const struct {
    const char* name;
    QByteArray key;
    QByteArray attributes;  // "@" stands for the key file
  } cases[] = {
      {"key file", fileKey, R"(passwordkeyfile="@")"},
      {"passwordkey", "key-in-the-settings", R"(passwordkey="key-in-the-settings")"},
  };
  for (const auto& c : cases) {
    Fixture f;
    Logs::instance().close();
    const QString keyFile = f.folder.file(QStringLiteral("password.key"));
    testsupport::writeFile(keyFile, fileKey + "\n");
    QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString password = QStringLiteral("Kf9&stored-pw");
    const QByteArray stored = PasswordCipher(c.key).encode(password).toLatin1();
    ASSERT_NE(decodePassword(QString::fromLatin1(stored)), std::optional<QString>(password)) << "not the built-in key";
    testsupport::writeFile(f.folder.file(QStringLiteral("Vandrel.XML")),
                           "<vandrel " + QByteArray(c.attributes).replace("@", keyFile.toUtf8()) + " ftppasswordc2=\"" +
                               stored + "\"/>");
    testsupport::writeFile(f.folder.file(QStringLiteral("debugLog.txt")),
                           "login with " + password.toUtf8() + "\nquery pw=" + QUrl::toPercentEncoding(password) +
                               "\nbasic " + password.toUtf8().toBase64() + "\n");
    ASSERT_TRUE(f.run());
    const auto* log = f.uploader.find(QStringLiteral("debugLog.txt"));
    ASSERT_NE(log, nullptr) << c.name;
    for (const QByteArray& form : {password.toUtf8(), QUrl::toPercentEncoding(password), password.toUtf8().toBase64()}) {
      EXPECT_FALSE(log->content.contains(form)) << c.name << ": " << log->content.constData();
    }
  }
}

// The dump is scrubbed as it streams through in blocks of 1 MiB: a secret
// across the border of two blocks is masked as well.
TEST(CrashRecovery, ASecretAcrossTheBlocksOfALargeDumpIsMasked) {
  Fixture f;
  f.server.password = QStringLiteral("Dump$ecret9");
  const QByteArray head((1 << 20) - 4, 'd'), tail(1 << 20, 'e');
  testsupport::writeFile(f.folder.file(base + "dmp"), head + "Dump$ecret9" + tail + " ftp://u:p@host/");
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.uploader.find(base + "dmp")->content, head + CrashReportScrubber::mask + tail + " ftp://host/");
  EXPECT_EQ(QDir(f.folder.path()).entryList({QStringLiteral("crash-scrub-*")}, QDir::AllEntries | QDir::Hidden),
            QStringList()) << "the scrubbed copies are gone";
}

TEST(CrashRecovery, AFullDumpOf300MBIsLeftOut) {
  Fixture f;
  QFile full(f.folder.file(base + "full.dmp"));
  ASSERT_TRUE(full.resize(CrashRecovery::fullDumpLimit));  // sparse
  ASSERT_TRUE(f.run());
  EXPECT_EQ(f.uploader.find(base + "full.dmp"), nullptr);
  EXPECT_NE(f.uploader.find(base + "dmp"), nullptr);
}

TEST(CrashRecovery, WithoutAZipTheRawDumpIsSentAndTheFilesStay) {
  Fixture f;
  f.uploader.zipCreatable = false;
  f.uploader.uploadSucceeds = false;
  ASSERT_TRUE(f.run());
  EXPECT_TRUE(f.listed.contains(QStringLiteral("Could not create dump zip, uploading raw dmp instead")));
  EXPECT_EQ(f.uploader.uploaded, QStringList{base + "dmp"});
  for (const char* suffix : {"dmp", "full.dmp", "ver", "xml"}) EXPECT_TRUE(f.exists(base + suffix)) << suffix;
  EXPECT_EQ(f.profile.getInt(recoverySection, QStringLiteral("restartNumber")), 1);
}

TEST(CrashRecovery, ANoteOfFailureOrSwitchedOffUploadSendsNothingButCounts) {
  {
    Fixture f;
    f.profile.writeString(recoverySection, QStringLiteral("DumpFail"), QStringLiteral("could not open file to save dumpfile"));
    ASSERT_TRUE(f.run());
    EXPECT_TRUE(f.uploader.added.empty());
    EXPECT_TRUE(f.uploader.uploaded.isEmpty());
    EXPECT_EQ(f.profile.getInt(recoverySection, QStringLiteral("restartNumber")), 1);
  }
  {
    Fixture f;
    f.server.uploadDump = false;
    ASSERT_TRUE(f.run());
    EXPECT_FALSE(f.uploader.added.empty());
    EXPECT_TRUE(f.uploader.uploaded.isEmpty());
    EXPECT_TRUE(f.exists(base + "zip"));
  }
}

TEST(CrashRecovery, TheFourthCrashWithinTenMinutesStops) {
  Fixture f;
  f.profile.writeInt(recoverySection, QStringLiteral("restartNumber"), 3);
  f.profile.writeString(recoverySection, QStringLiteral("crash0"), QStringLiteral("2010:06:28:12:10"));
  f.profile.writeString(recoverySection, QStringLiteral("crash1"), QStringLiteral("2010:06:28:12:12"));
  f.profile.writeString(recoverySection, QStringLiteral("crash2"), QStringLiteral("2010:06:28:12:14"));
  EXPECT_FALSE(f.run());
  const QString line = QStringLiteral("Vandrel has crashed too many times in the last 10 minutes to restart");
  EXPECT_TRUE(f.listed.contains(line));
  Logs::instance().close();
  EXPECT_TRUE(testsupport::readFile(f.folder.file(QStringLiteral("Vandrel.log"))).contains(line.toUtf8()));
}
