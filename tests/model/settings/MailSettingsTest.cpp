// The mail settings records: reading, writing and the checks.
#include "model/SampleFlow.h"

#include "app/CWException.h"
#include "app/cipher/PasswordCipher.h"
#include "model/flow/CErrorCheck.h"
#include "model/settings/MailFetchAttributes.h"
#include "model/settings/MailSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds the list in the order given and keeps duplicates. The write-back test depends on this
// order, since it checks attributes by position.
KeptAttributes attributes(std::initializer_list<std::pair<const char*, QString>> list) {
  KeptAttributes kept;
  for (const auto& [name, value] : list) kept.push_back({QLatin1String(name), value});
  return kept;
}

// Where two attributes can supply the same value, the test fills both with different texts, so the
// result tells which one won.
TEST(MailSettings, SendRecordReadsTheStoredPasswordAndTheTemplate) {
  testsupport::ProgramFolder folder;
  const QString templateFile = folder.file(QStringLiteral("mail.txt"));
  // The bytes are Latin-1, fc for ü and df for ß, and are not valid UTF-8. The literal is split
  // because a hex escape takes as many hex digits as follow, so the e would otherwise become part
  // of it.
  testsupport::writeFile(templateFile, "Gr\xfc\xdf" "e $filename");
  const emailSendStruct record = emailSendStruct::of(attributes({{"enableemail", QStringLiteral("1")},
                                                                 {"emailpassword", QStringLiteral("old")},
                                                                 {"emailpasswordc2", encodePassword(QStringLiteral("new"))},
                                                                 {"emailtext", QStringLiteral("ignored")},
                                                                 {"emailtemplate", templateFile},
                                                                 {"emailserver", QString(60, u'x')}}));
  EXPECT_TRUE(record.enable);
  // The encoded emailpasswordc2 takes precedence over the plain emailpassword, which holds old.
  EXPECT_EQ(record.password, QStringLiteral("new"));
  // The template file replaces emailtext, and $filename stays as it is: reading the record does
  // not fill in variables.
  EXPECT_EQ(record.text, QStringLiteral("Gr\u00fc\u00dfe $filename"));
  // The stored name has 60 characters and is cut to 49.
  EXPECT_EQ(record.server.size(), 49);
  // Neither the port nor the wait is in the attributes, so these two are the defaults.
  EXPECT_EQ(record.port, 25);
  EXPECT_EQ(record.collectWait, 60);
}

TEST(MailSettings, ReceiveRecordReadsItsRulesAndFolders) {
  // The metalen of 3 is deliberately one more than the two rules that follow, meta0 and meta1.
  const KeptAttributes read = attributes({{"emailget", QStringLiteral("1")},
                                          {"emailserver", QStringLiteral("pop.example.com")},
                                          {"emailpasswordc2", encodePassword(QStringLiteral("p"))},
                                          {"emailport", QStringLiteral("995")},
                                          {"filenameid", QStringLiteral("0")},
                                          {"filenameregex", QStringLiteral("Order {\\d+}")},
                                          {"filenamefield", QStringLiteral("0")},
                                          {"metalen", QStringLiteral("3")},
                                          {"meta0id", QStringLiteral("90")},
                                          {"meta0regex", QStringLiteral(".*")},
                                          {"meta0field", QStringLiteral("0")},
                                          {"meta1id", QStringLiteral("91")},
                                          {"meta1regex", QStringLiteral("{.*}@")},
                                          {"meta1field", QStringLiteral("1")},
                                          {"emailenablebackup", QStringLiteral("1")},
                                          {"emailbackupfolderid", QStringLiteral("7")}});
  // Stops the test if the group is not recognised, since the checks below would then say nothing
  // useful.
  ASSERT_TRUE(emailReceiveStruct::isPresentIn(read));
  emailReceiveStruct record;
  record.readXML(read);
  EXPECT_EQ(record.server, QStringLiteral("pop.example.com"));
  EXPECT_EQ(record.password, QStringLiteral("p"));
  EXPECT_EQ(record.port, 995);
  EXPECT_EQ(record.filenameRule.regex, QStringLiteral("Order {\\d+}"));
  // A count beyond the rules present gives empty rules.
  ASSERT_EQ(record.metaRules.size(), 3u);
  EXPECT_EQ(record.metaRules[1].id, 91);
  EXPECT_EQ(record.metaRules[1].regex, QStringLiteral("{.*}@"));
  // The stored number 1 is the value of mailFrom, so the numbers of that enumeration are part of
  // the file format and must not shift.
  EXPECT_EQ(record.metaRules[1].field, int(mailFrom));
  EXPECT_TRUE(record.metaRules[2].regex.isEmpty());
  EXPECT_TRUE(record.enableBackup);
  EXPECT_EQ(record.backupFolderId, 7);
  // An attribute that is absent reads as switched off.
  EXPECT_FALSE(record.enableAttachmentsFolder);
}

TEST(MailSettings, ReceiveRecordCheckReportsEachMissingSetting) {
  SampleFlow sample;
  FolderNode& mail = sample.folder(QStringLiteral("/hot/mail/"));
  emailReceiveStruct record;
  // Only the switch is given, so server, user and password stay empty. The port stays 0 as well,
  // unlike in the send record, where a missing port becomes 25.
  record.readXML(attributes({{"emailget", QStringLiteral("1")}}));
  EXPECT_TRUE(record.separator.isEmpty());
  EXPECT_EQ(record.timestamp, QStringLiteral("%Y-%m-%d_%H_%M_%S"));
  record.enableBackup = true;
  // No folder of the sample has id 99, which brings out the message about the backup folder.
  record.backupFolderId = 99;
  CErrorCheck check(sample.model);
  record.check(check, mail, sample.model);
  QStringList texts;
  // Each message continues with advice after ". Action : "; cutting there leaves the fault itself,
  // so the advice can be reworded without touching this test.
  for (const CheckMessage& message : check.messages()) texts << message.text.section(QStringLiteral(". Action : "), 0, 0);
  // The list is compared in order, so the check has to report server, port, login and backup
  // folder in this sequence and must not stop at the first fault.
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Folder->Fetch Mail : Server field cannot be empty"),
                                QStringLiteral("Folder->Fetch Mail : Port cannot be 0"),
                                QStringLiteral("Folder->Fetch Mail : Username and password fields must both be filled out"),
                                QStringLiteral("Folder->Fetch Mail : Please select valid backup non-ftp folder")}));
}

TEST(MailSettings, RuleCheckNamesTheFirstFault) {
  emailReceiveStruct record;
  // Both rules have id 5, which is the duplicate looked for below.
  record.metaRules = {{5, QStringLiteral(".*"), 0}, {5, QStringLiteral(".*"), 1}};
  // validateRule reports a fault by throwing; the lambda returns the message, or an empty string
  // when the rule is accepted.
  const auto fault = [&](const mailMetaRule& rule, bool filename) -> QString {
    try {
      record.validateRule(rule, filename);
    } catch (const CWException& e) {
      return e.message();
    }
    return {};
  };
  EXPECT_EQ(fault({1, {}, 0}, false), QStringLiteral("Regular expression can't be empty"));
  EXPECT_EQ(fault({1, QStringLiteral("{unclosed"), 0}, false), QStringLiteral("Regular expression could not be parsed"));
  // The expression is valid here, so the id is what gets refused: 0 is not allowed for a metadata
  // rule.
  EXPECT_EQ(fault({0, QStringLiteral(".*"), 0}, false), QStringLiteral("ID must be larger than 0"));
  EXPECT_EQ(fault(record.metaRules[0], false), QStringLiteral("ID has allready be used in list"));
  // The same id 0 passes for the file name rule, because the flag turns off the demand for a
  // positive id.
  EXPECT_EQ(fault({0, QStringLiteral(".*"), 0}, true), QString());
}

}  // namespace

namespace {

TEST(MailSettings, ReceiveRecordWritesItsGroupBackInPlace) {
  // The attributes extractfonts and zipfolder do not belong to the mail group. They stand at
  // either end to show that writing and removing leave their neighbours alone.
  KeptAttributes folder = attributes({{"extractfonts", QStringLiteral("1")},
                                      {"emailget", QStringLiteral("1")},
                                      {"emailserver", QStringLiteral("old.example.com")},
                                      {"emailpassword", QStringLiteral("plain")},
                                      {"metalen", QStringLiteral("2")},
                                      {"meta0id", QStringLiteral("90")},
                                      {"meta1id", QStringLiteral("91")},
                                      {"emailenablebackup", QStringLiteral("1")},
                                      {"emailbackupfolderid", QStringLiteral("3")},
                                      {"zipfolder", QStringLiteral("1")}});
  emailReceiveStruct record;
  record.readXML(folder);
  record.server = QStringLiteral("pop.example.com");
  // Going from two rules to one means that meta1id has to disappear from the list, not just
  // metalen change; otherwise the old rule would linger in the file.
  record.metaRules.resize(1);
  record.enableBackup = false;
  record.enableAttachmentsFolder = true;
  record.attachmentsFolderId = 4;
  writeFetchAttributes(record, folder);
  EXPECT_EQ(folder[0].name, QStringLiteral("extractfonts"));
  EXPECT_EQ(folder[2], (KeptAttribute{QStringLiteral("emailserver"), QStringLiteral("pop.example.com")}))
      << "an attribute present keeps its place";
  EXPECT_FALSE(keptValue(folder, u"emailpassword")) << "the password is kept only in its stored form";
  EXPECT_FALSE(keptValue(folder, u"meta1id"));
  // An option that is switched off loses its attribute instead of being written as 0.
  EXPECT_FALSE(keptValue(folder, u"emailenablebackup"));
  EXPECT_EQ(keptValue(folder, u"attachmentsfolderid"), QStringLiteral("4"));
  EXPECT_EQ(keptValue(folder, u"zipfolder"), QStringLiteral("1"));
  emailReceiveStruct again;
  again.readXML(folder);
  // The plain attribute is gone by now, so this value can only have come from emailpasswordc2.
  EXPECT_EQ(again.password, QStringLiteral("plain"));
  EXPECT_EQ(again.metaRules.size(), 1U);
  EXPECT_EQ(again.metaRules[0].id, 90);
  EXPECT_TRUE(again.enableAttachmentsFolder);
  // Taken before the second write, to compare the encoded text itself and not merely the password
  // it decodes to.
  const QString stored = *keptValue(folder, u"emailpasswordc2");
  writeFetchAttributes(again, folder);
  EXPECT_EQ(keptValue(folder, u"emailpasswordc2"), stored) << "an unchanged password keeps its stored form";

  removeFetchAttributes(folder);
  // Everything the record wrote is gone, including attributes such as attachmentsfolderid that
  // were not in the list at the start, and the two others keep their order.
  EXPECT_EQ(folder, attributes({{"extractfonts", QStringLiteral("1")}, {"zipfolder", QStringLiteral("1")}}));
}

}  // namespace
