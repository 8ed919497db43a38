/*
 * Converts a folder's mail fetch record into the attributes kept for its element, and takes them
 * out again. Writing builds the complete group first, then drops fetch attributes the group no
 * longer has, and finally stores the group's values. isFetchAttribute() decides for both functions
 * what belongs to the group, so an attribute added to the writer must be known there too, or it
 * would outlive its setting.
 */
#include "model/settings/MailFetchAttributes.h"

#include "app/cipher/PasswordCipher.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The attributes of a rule, with `prefix` "filename" or "meta<i>".
void appendRule(KeptAttributes& out, const QString& prefix, const mailMetaRule& rule) {
  out.push_back({prefix + QStringLiteral("id"), QString::number(rule.id)});
  out.push_back({prefix + QStringLiteral("regex"), rule.regex});
  out.push_back({prefix + QStringLiteral("field"), QString::number(rule.field)});
}

// Whether the attribute belongs to the Fetch Mail group of a folder element.
bool isFetchAttribute(const QString& name) {
  // "emailpassword" is listed although the writer never produces it, so an attribute of that name
  // is removed on the next write.
  static const QStringList fixed = {
      QStringLiteral("emailget"),          QStringLiteral("emailserver"),          QStringLiteral("emailusername"),
      QStringLiteral("emailpassword"),     QStringLiteral("emailpasswordc2"),      QStringLiteral("emailport"),
      QStringLiteral("emailssl"),          QStringLiteral("emailtimestamp"),       QStringLiteral("emailbackuptimestamp"),
      QStringLiteral("folderappend"),      QStringLiteral("metalen"),              QStringLiteral("multipleoption"),
      QStringLiteral("attachmentregexp"),  QStringLiteral("emailseparator"),       QStringLiteral("originalfilename"),
      QStringLiteral("filenameid"),        QStringLiteral("filenameregex"),        QStringLiteral("filenamefield"),
      QStringLiteral("emailenablebackup"), QStringLiteral("emailbackupfolderid"),  QStringLiteral("emailenableattachmentsfolder"),
      QStringLiteral("attachmentsfolderid")};
  if (fixed.contains(name)) return true;
  // Covers the numbered rules of any count, such as "meta12regex". "metalen" has no digits and is
  // therefore in the fixed list.
  static const QRegularExpression rule(QStringLiteral("^meta\\d+(id|regex|field)$"));
  return rule.match(name).hasMatch();
}

}  // namespace

// Always writes emailget="1"; to switch fetching off, call removeFetchAttributes() instead.
void writeFetchAttributes(const emailReceiveStruct& record, KeptAttributes& attributes) {
  // An unchanged password keeps its stored form: each encoding differs.
  const std::optional<QString> stored = keptValue(attributes, u"emailpasswordc2");
  // Must be worked out before the list is changed below, since it depends on the value stored
  // until now.
  const bool samePassword = stored && decodePassword(*stored) == record.password;
  KeptAttributes group = {
      {QStringLiteral("emailget"), QStringLiteral("1")},
      {QStringLiteral("emailserver"), record.server},
      {QStringLiteral("emailusername"), record.userName},
      {QStringLiteral("emailpasswordc2"), samePassword ? *stored : encodePassword(record.password)},
      {QStringLiteral("emailport"), QString::number(record.port)},
      {QStringLiteral("emailssl"), QString::number(int(record.SSL))},
      {QStringLiteral("emailtimestamp"), record.timestamp},
      {QStringLiteral("emailbackuptimestamp"), record.backupTimestamp},
      {QStringLiteral("folderappend"), record.folderAppend},
      {QStringLiteral("metalen"), QString::number(record.metaRules.size())},
      {QStringLiteral("multipleoption"), QString::number(record.multipleOption)},
      {QStringLiteral("attachmentregexp"), record.attachmentRegexp},
      {QStringLiteral("emailseparator"), record.separator}};
  if (record.originalFileName) group.push_back({QStringLiteral("originalfilename"), QStringLiteral("1")});
  appendRule(group, QStringLiteral("filename"), record.filenameRule);
  for (std::size_t i = 0; i < record.metaRules.size(); ++i) {
    appendRule(group, QStringLiteral("meta%1").arg(i), record.metaRules[i]);
  }
  // The folder id is written only while the option is on. With the option off, both attributes are
  // missing from the group and the erase below removes any earlier ones.
  if (record.enableBackup) {
    group.push_back({QStringLiteral("emailenablebackup"), QStringLiteral("1")});
    group.push_back({QStringLiteral("emailbackupfolderid"), QString::number(record.backupFolderId)});
  }
  if (record.enableAttachmentsFolder) {
    group.push_back({QStringLiteral("emailenableattachmentsfolder"), QStringLiteral("1")});
    group.push_back({QStringLiteral("attachmentsfolderid"), QString::number(record.attachmentsFolderId)});
  }
  // Clears leftovers of the previous state. When three metadata rules shrink to one, the group
  // holds metalen="1" and the meta0 attributes, so those of meta1 and meta2 are erased here.
  // Attributes outside the fetch group are not touched.
  std::erase_if(attributes, [&group](const KeptAttribute& attribute) {
    return isFetchAttribute(attribute.name) && std::none_of(group.begin(), group.end(), [&](const KeptAttribute& kept) {
             return kept.name == attribute.name;
           });
  });
  for (const KeptAttribute& attribute : group) setKeptValue(attributes, attribute.name, attribute.value);
}

void removeFetchAttributes(KeptAttributes& attributes) {
  // The stored password goes as well, so a later write has no earlier form to reuse and encodes it
  // afresh.
  std::erase_if(attributes, [](const KeptAttribute& attribute) { return isFetchAttribute(attribute.name); });
}

