// The support upload against a real FTP server (pyftpdlib): a dropped tree
// recreated under the upload folder, a retry after a cut connection that
// sends only what is missing, normal mode on a server without MODE Z, and
// no password of the settings in what arrives.
#include "app/cipher/PasswordCipher.h"
#include "engine/support/SupportUpload.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Holds a test's FTP server, its two folders and the upload. The upload is declared last and so
// destroyed first, while the lists, the mutex and the server that its callbacks and connection use
// still exist. The callbacks add to `lines` and `protocol` under `lock`, and a test that reads
// them takes it too.
struct SupportUploadRun {
  QTemporaryDir root, local;
  std::mutex lock;
  QStringList lines, protocol;
  std::unique_ptr<testsupport::PeerProcess> server;
  std::unique_ptr<SupportUpload> upload;

  explicit SupportUploadRun(QStringList peerOptions = {}) {
    server = std::make_unique<testsupport::PeerProcess>(QStringLiteral("ftp_peer.py"),
                                                        QStringList{QStringLiteral("--root"), root.path()} + peerOptions);
  }
  // The upload learns the secrets of the program folder (`local`) when it is made.
  void make(const QString& remoteFolder = SupportUpload::uploadFolder(QStringLiteral("/"), QDateTime(QDate(2026, 12, 13),
                                                                                                      QTime(0, 15, 42)))) {
    // The user and password are those the test server is logged in to with; this password must be
    // masked in uploaded logs as well.
    SupportFtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server->port();
    account.user = QStringLiteral("vandrel");
    account.password = QStringLiteral("secret");
    const SupportUpload::Reports reports{[this](const QString& line) {
                                           std::lock_guard hold(lock);
                                           lines << line;
                                         },
                                         {},
                                         [this](const QString& line) {
                                           std::lock_guard hold(lock);
                                           protocol << line;
                                         }};
    // Small retry delays let a second attempt happen within the time the tests wait.
    upload = std::make_unique<SupportUpload>(account, remoteFolder, local.path(), reports,
                                             SupportUpload::RetryDelays{20, 20, 100});
  }
  QString file(const QString& name) const { return local.filePath(name); }
  // Fits only the default of make(): 13 December, 00:15:42 gives the folder 1213_0015_42. Tests
  // that pass another folder build the path themselves.
  QString arrived(const QString& name) const { return root.filePath(QStringLiteral("1213_0015_42/") + name); }
  // True once nothing runs and each entry is ok. An empty list also counts as all sent, so files
  // must be queued before this is waited for.
  bool allSent() const {
    const auto entries = upload->entries();
    return !upload->running() && std::all_of(entries.begin(), entries.end(), [](const SupportUpload::Entry& entry) {
      return entry.state == SupportUpload::EntryState::ok;
    });
  }
  // Counts the STOR commands for a name, that is the attempts and not the successes. The filter
  // matches parts of a line, so one test file's name must not begin with another's. It takes
  // `lock` itself; calling it with the lock held would deadlock.
  int sent(const QString& remote) {
    std::lock_guard hold(lock);
    return int(protocol.filter(QStringLiteral("> STOR ") + remote).size());
  }
};

TEST(SupportUpload, ADroppedTreeIsRecreatedUnderTheUploadFolder) {
  SupportUploadRun run;
  run.make();
  for (const char* name : {"job/a.txt", "job/sub/b.txt", "job/sub/deeper/c.txt", "single.txt"}) {
    testsupport::writeFile(run.file(QString::fromUtf8(name)), QByteArray("content of ") + name);
  }
  // A dropped folder keeps its own name below the upload folder, while a single file lands
  // directly in it. The missing path is reported in a line and does not keep allSent from becoming
  // true.
  run.upload->drop({run.file(QStringLiteral("job")), run.file(QStringLiteral("single.txt")),
                    run.file(QStringLiteral("missing.txt"))});
  ASSERT_TRUE(testsupport::eventually([&] { return run.allSent(); }));
  for (const char* name : {"job/a.txt", "job/sub/b.txt", "job/sub/deeper/c.txt", "single.txt"}) {
    EXPECT_EQ(testsupport::readFile(run.arrived(QString::fromUtf8(name))), QByteArray("content of ") + name) << name;
  }
  std::lock_guard hold(run.lock);
  EXPECT_TRUE(run.lines.contains(QStringLiteral("Could not find ") + run.file(QStringLiteral("missing.txt"))));
  EXPECT_TRUE(run.lines.contains(QStringLiteral("Uploading to /1213_0015_42 on ftp")));
  EXPECT_EQ(run.lines.back(), QStringLiteral("All files have been uploaded"));
  // The client never asks for MODE Z: a server without it is sent to in normal mode.
  EXPECT_TRUE(run.protocol.filter(QStringLiteral("MODE Z")).isEmpty());
}

TEST(SupportUpload, ARetryAfterACutConnectionSendsOnlyTheRest) {
  // The server cuts a connection once, after 4,000 bytes. Of the three files only large.bin, with
  // 20,000 bytes, is big enough to be hit; the others have 5 and 9 bytes.
  SupportUploadRun run({QStringLiteral("--drop-after"), QStringLiteral("4000"), QStringLiteral("--drop-count"),
                        QStringLiteral("1")});
  run.make();
  testsupport::writeFile(run.file(QStringLiteral("first.txt")), "small");
  testsupport::writeFile(run.file(QStringLiteral("large.bin")), QByteArray(20'000, 'L'));
  testsupport::writeFile(run.file(QStringLiteral("last.txt")), "small too");
  run.upload->addFile(run.file(QStringLiteral("first.txt")));
  run.upload->addFile(run.file(QStringLiteral("large.bin")));
  run.upload->addFile(run.file(QStringLiteral("last.txt")));
  ASSERT_TRUE(testsupport::eventually([&] { return run.allSent(); }));
  EXPECT_EQ(testsupport::readFile(run.arrived(QStringLiteral("large.bin"))), QByteArray(20'000, 'L'));
  EXPECT_EQ(run.sent(QStringLiteral("first.txt")), 1);
  // The cut attempt and the repeated one make two STOR commands. The files before and after it are
  // sent once each, so one failure neither stops the queue nor repeats what has arrived.
  EXPECT_EQ(run.sent(QStringLiteral("large.bin")), 2);
  EXPECT_EQ(run.sent(QStringLiteral("last.txt")), 1);
  // Taken only after the calls to sent(), which lock the same mutex.
  std::lock_guard hold(run.lock);
  EXPECT_FALSE(run.lines.filter(QStringLiteral("Could not upload ") + run.file(QStringLiteral("large.bin"))).isEmpty());
  EXPECT_TRUE(run.lines.contains(QStringLiteral("1 files could not be uploaded, trying again")));
}

TEST(SupportUpload, TheSettingsAndLogsArriveWithoutPasswords) {
  SupportUploadRun run;
  // The settings hold the password in its stored form and the log holds it in plain text, so the
  // upload has to decode the one to find the other.
  const QString stored = encodePassword(QStringLiteral("Hidden&Pass1"));
  testsupport::writeFile(run.file(QStringLiteral("Vandrel.XML")),
                         "<vandrel ftppasswordc2=\"" + stored.toLatin1() + "\" a=\"1\"/>");
  testsupport::writeFile(run.file(QStringLiteral("Vandrel.log")), "logged in with Hidden&Pass1 and secret\n");
  // Comes after both files are written, because the passwords to mask are collected from the
  // folder at this point.
  run.make(QStringLiteral("/support"));
  run.upload->addFile(run.file(QStringLiteral("Vandrel.XML")));
  run.upload->addFile(run.file(QStringLiteral("Vandrel.log")));
  ASSERT_TRUE(testsupport::eventually([&] { return run.allSent(); }));
  // The password attribute is removed whole, name and value, and the rest of the element stays as
  // it was.
  EXPECT_EQ(testsupport::readFile(run.root.filePath(QStringLiteral("support/Vandrel.XML"))), QByteArray("<vandrel a=\"1\"/>"));
  const QByteArray log = testsupport::readFile(run.root.filePath(QStringLiteral("support/Vandrel.log")));
  // Looks for a part of each password, so a value masked only in part would fail too. The second
  // one is the FTP account's own and does not appear in the settings file.
  EXPECT_FALSE(log.contains("Hidden")) << log.constData();
  EXPECT_FALSE(log.contains("secret")) << log.constData();
}

// The stored password can be decoded only with the key in the file that the settings name. The
// settings file itself is not queued here: it is read for its passwords even when only the log is
// sent.
TEST(SupportUpload, PasswordsCipheredWithAKeyFileArriveMasked) {
  SupportUploadRun run;
  const QString keyFile = run.file(QStringLiteral("password.key"));
  testsupport::writeFile(keyFile, "key-of-the-file-7");
  QFile::setPermissions(keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Uses the same text as the key file's content, so that the upload can decode the value with
  // what it reads there.
  const QString stored = PasswordCipher("key-of-the-file-7").encode(QStringLiteral("Kf9&stored-pw"));
  testsupport::writeFile(run.file(QStringLiteral("Vandrel.XML")),
                         "<vandrel passwordkeyfile=\"" + keyFile.toUtf8() + "\" ftppasswordc2=\"" + stored.toLatin1() + "\"/>");
  // The password appears as typed and percent-encoded, with & as %26. Both forms end in
  // "stored-pw", so the one check below covers both.
  testsupport::writeFile(run.file(QStringLiteral("Vandrel.log")), "logged in with Kf9&stored-pw as Kf9%26stored-pw\n");
  run.make(QStringLiteral("/support"));
  run.upload->addFile(run.file(QStringLiteral("Vandrel.log")));
  ASSERT_TRUE(testsupport::eventually([&] { return run.allSent(); }));
  const QByteArray log = testsupport::readFile(run.root.filePath(QStringLiteral("support/Vandrel.log")));
  EXPECT_FALSE(log.contains("stored-pw")) << log.constData();
}

TEST(SupportUpload, TheUploadFolderIsNamedAfterTheTime) {
  const QDateTime at(QDate(2026, 12, 13), QTime(0, 15, 42));
  // The name is month and day, hour and minute, then seconds, each with two digits. The root
  // folder adds no second slash, while a folder without a trailing slash gets one.
  EXPECT_EQ(SupportUpload::uploadFolder(QStringLiteral("/"), at), QStringLiteral("/1213_0015_42"));
  EXPECT_EQ(SupportUpload::uploadFolder(QStringLiteral("/in/support"), at), QStringLiteral("/in/support/1213_0015_42"));
}

}  // namespace
