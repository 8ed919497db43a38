/*
 * Fills the send and receive mail records from a node's kept attributes and checks the receive
 * one. Both readers go through one small wrapper that turns attribute texts into flags, numbers,
 * cut texts and a password. Depending on the field, an absent attribute either leaves the value as
 * it was or gives the result for an empty text. Folder ids stay plain numbers while reading and
 * are looked up in the model when the configuration is checked.
 */
#include "model/settings/MailSettings.h"

#include "app/CWException.h"
#include "app/cipher/PasswordCipher.h"
#include "model/flow/AtlRegex.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/MailTargetFolders.h"
#include "model/xml/XmlAttributes.h"
#include "platform/TextCodec.h"

#include <QFile>

#include <algorithm>
#include <optional>

namespace {

// The attributes as the readers ask for them.
class Attributes {
 public:
  explicit Attributes(const KeptAttributes& list) : list_(list) {}
  std::optional<QString> get(QStringView name) const { return keptValue(list_, name); }
  // On means exactly "1": "true", "01" and an absent attribute are all off.
  bool flag(QStringView name) const { return get(name) == QStringLiteral("1"); }
  int number(QStringView name) const { return int(leadingDecimal(get(name).value_or(QString()))); }
  // A text field: empty when absent, cut to its field less one.
  QString text(QStringView name, int field) const { return get(name).value_or(QString()).left(field - 1); }
  // The password: `emailpasswordc2` decoded when valid, else the plain `emailpassword`.
  QString password(int field) const {
    // The cut comes after decoding, so the stored form is decoded whole and a field of 50 leaves
    // at most 49 characters of the password itself.
    return passwordFromSettings(get(u"emailpasswordc2").value_or(QString()), get(u"emailpassword").value_or(QString()))
        .left(field - 1);
  }

 private:
  // Refers to the caller's list, which must outlive this object.
  const KeptAttributes& list_;
};

// `prefix` + "id", "regex", "field".
mailMetaRule readRule(const Attributes& a, const QString& prefix) {
  // With the prefix "meta0" the names asked for are "meta0regex", "meta0field" and "meta0id".
  mailMetaRule rule;
  rule.regex = a.text(QString(prefix + QStringLiteral("regex")), emailSendStruct::shortText);
  rule.field = a.number(QString(prefix + QStringLiteral("field")));
  rule.id = a.number(QString(prefix + QStringLiteral("id")));
  return rule;
}

// The mail text of a template file: 8-bit text in the system code page.
std::optional<QString> templateText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return platform::fromAnsi(file.readAll());
}

}  // namespace

void emailSendStruct::readXML(const KeptAttributes& list) {
  const Attributes a(list);
  enable = a.flag(u"enableemail");
  attach = a.flag(u"emailattach");
  server = a.text(u"emailserver", shortText);
  userName = a.text(u"emailusername", shortText);
  password = a.password(shortText);
  to = a.text(u"emailto", shortText);
  from = a.text(u"emailfrom", shortText);
  subject = a.text(u"emailsubject", subjectText);
  // Without the attribute the port stays as it was, 25 in a new record; the same holds for the
  // wait of 60 below. Reading into a used record would therefore keep its old values, which is why
  // `of` starts from a new one.
  if (a.get(u"emailport")) port = std::uint16_t(a.number(u"emailport"));
  SSL = a.flag(u"emailssl");
  if (a.get(u"emailcollectwait")) collectWait = a.number(u"emailcollectwait");
  collectMode = a.number(u"emailcollectfiles");
  collect = a.flag(u"enableemailcollectfiles");
  // A named template wins over `emailtext`. If its file cannot be opened the text is empty; there
  // is no fall back to the attribute.
  if (const auto path = a.get(u"emailtemplate")) {
    text = templateText(*path).value_or(QString());
  } else {
    text = a.get(u"emailtext").value_or(QString());
  }
}

emailSendStruct emailSendStruct::of(const KeptAttributes& attributes) {
  emailSendStruct record;
  record.readXML(attributes);
  return record;
}

bool emailReceiveStruct::isPresentIn(const KeptAttributes& attributes) { return fetchesMail(attributes); }

void emailReceiveStruct::readXML(const KeptAttributes& list) {
  constexpr int field = emailSendStruct::shortText;
  const Attributes a(list);
  originalFileName = a.flag(u"originalfilename");
  server = a.text(u"emailserver", field);
  userName = a.text(u"emailusername", field);
  password = a.password(field);
  separator = a.text(u"emailseparator", field);
  // These three keep their default patterns when the attribute is absent, but an attribute that is
  // present and empty replaces the default with an empty text.
  if (a.get(u"emailtimestamp")) timestamp = a.text(u"emailtimestamp", field);
  if (a.get(u"emailbackuptimestamp")) backupTimestamp = a.text(u"emailbackuptimestamp", field);
  if (a.get(u"folderappend")) folderAppend = a.text(u"folderappend", field);
  attachmentRegexp = a.text(u"attachmentregexp", field);
  multipleOption = a.number(u"multipleoption");
  port = std::uint16_t(a.number(u"emailport"));
  SSL = a.flag(u"emailssl");
  filenameRule = readRule(a, QStringLiteral("filename"));
  metaRules.clear();
  const int count = a.number(u"metalen");
  // Reading stops at the first index without an id. With `metalen` 3 and ids for 0 and 2 only,
  // rule 0 is read, rule 2 is not, and two empty rules bring the list up to 3. A count above 1000
  // gets no such filling, so a wild number cannot swell the list.
  for (int i = 0; i < count && a.get(QString(QStringLiteral("meta%1id").arg(i))); ++i) {
    metaRules.push_back(readRule(a, QStringLiteral("meta%1").arg(i)));
  }
  // A count beyond the rules present gives empty rules, as the count says.
  while (int(metaRules.size()) < count && count <= 1000) metaRules.push_back({0, {}, 0});
  const MailTargetFolders targets = MailTargetFolders::read(list);
  enableBackup = targets.enableBackup;
  backupFolderId = targets.backupFolderId;
  enableAttachmentsFolder = targets.enableAttachmentsFolder;
  attachmentsFolderId = targets.attachmentsFolderId;
}

FolderNode* emailReceiveStruct::resolveFolder(FlowModel& model, int id) { return mailTargetFolder(model, id); }

// Each finding is reported on its own without an early return, so one run can list several for the
// folder.
void emailReceiveStruct::check(CErrorCheck& check, FolderNode& folder, FlowModel& model) const {
  if (server.isEmpty()) check.error(&folder, "Folder->Fetch Mail : Server field cannot be empty");
  if (port == 0) check.error(&folder, "Folder->Fetch Mail : Port cannot be 0");
  if (userName.isEmpty() || password.isEmpty()) {
    check.error(&folder, "Folder->Fetch Mail : Username and password fields must both be filled out");
  }
  // A target must exist and be neither an FTP nor a remote folder. The ids are looked up only when
  // their switch is on, so a leftover id of a disabled option raises no finding.
  const auto usable = [&model](int id) {
    const FolderNode* target = resolveFolder(model, id);
    return target && !target->isFtp() && !target->settings.remote;
  };
  if (enableBackup && !usable(backupFolderId)) {
    check.error(&folder, "Folder->Fetch Mail : Please select valid backup non-ftp folder");
  }
  if (enableAttachmentsFolder && !usable(attachmentsFolderId)) {
    check.error(&folder, "Folder->Fetch Mail : Please select valid attachments non-ftp folder");
  }
}

void emailReceiveStruct::validateRule(const mailMetaRule& rule, bool isFilenameRule) const {
  if (rule.regex.isEmpty()) throwW("Regular expression can't be empty");
  if (!AtlRegex(rule.regex).isValid()) throwW("Regular expression could not be parsed");
  if (isFilenameRule) return;
  if (rule.id < 1) throwW("ID must be larger than 0");
  // The rule is told from the others by its address, so an edited rule must be passed as the
  // element inside `metaRules`. A copy of a listed rule with id 5 would meet the original's 5 and
  // be refused as a duplicate.
  const auto same = std::count_if(metaRules.begin(), metaRules.end(), [&rule](const mailMetaRule& other) {
    return &other != &rule && other.id == rule.id;
  });
  if (same > 0) throwW("ID has allready be used in list");
}
