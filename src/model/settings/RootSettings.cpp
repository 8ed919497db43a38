#include "model/settings/RootSettings.h"

#include "model/settings/RootSettingTable.h"

#include "app/Logs.h"
#include "app/cipher/PasswordCipher.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace {

// A folder path as the settings keep it: with a trailing separator.
QString withSeparator(const QString& path) {
  if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) return path;
  return path + QLatin1Char('/');
}

// Writes the attributes in order and, after each, the kept attributes that
// followed it in the file. Kept attributes whose neighbour is not written
// (an older attribute, an optional one) go at the end, so nothing is lost.
class RootWriter {
 public:
  // `anchored` is written right after the attribute `anchor` (asked or kept).
  RootWriter(QString& text, const std::vector<RootSettings::Kept>& kept, QString anchor = {},
             std::function<void(RootWriter&)> anchored = {})
      : text_(text), kept_(kept), written_(kept.size(), false), anchor_(std::move(anchor)),
        anchored_(std::move(anchored)) {
    after(QStringLiteral("type"));
    after(QString());
  }

  void raw(const QString& name, const QString& value) {
    appendSettingAttribute(text_, name, value);
    after(name);
  }
  void raw(const char* name, const QString& value) { raw(QString::fromLatin1(name), value); }
  // A group written by its own writer: kept attributes after any of its names.
  void group(const QString& groupText, const QStringList& names) {
    text_ += groupText;
    for (const QString& name : names) after(name);
  }

  // The anchored attributes when their anchor never came, then the kept
  // attributes not yet written.
  void finish() {
    runAnchored();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (!written_[i]) writeKept(i);
    }
  }

 private:
  void after(const QString& name) {
    if (name == anchor_) runAnchored();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (!written_[i] && kept_[i].after == name) writeKept(i);
    }
  }
  void writeKept(std::size_t i) {
    written_[i] = true;
    writeKeptAttributes(text_, {kept_[i].attribute});
    if (kept_[i].attribute.name == anchor_) runAnchored();
  }
  void runAnchored() {
    if (const auto anchored = std::exchange(anchored_, {})) anchored(*this);
  }

  QString& text_;
  const std::vector<RootSettings::Kept>& kept_;
  std::vector<bool> written_;
  QString anchor_;
  std::function<void(RootWriter&)> anchored_;
};

// The root's alert mail attributes in the order they are written.
constexpr const char* alertMailNames[] = {"enableemail", "emailserver", "emailusername", "emailpasswordc2", "emailport",
                                          "emailssl",    "emailto",     "emailfrom",     "emailsubject",    "emailtext"};

// Each attribute the file had or whose value is set, so that a file is
// written back as read.
void writeAlertMail(RootWriter& w, const emailSendStruct& mail, const QStringList& read) {
  const emailSendStruct unset;
  const bool any = !read.isEmpty() || !mail.server.isEmpty();
  const auto write = [&](const char* name, bool set, const QString& value) {
    if (read.contains(QLatin1String(name)) || set) w.raw(name, value);
  };
  const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
  write("enableemail", any, flag(mail.enable));
  write("emailserver", !mail.server.isEmpty(), mail.server);
  write("emailusername", !mail.userName.isEmpty(), mail.userName);
  write("emailpasswordc2", !mail.password.isEmpty(), encodePassword(mail.password));
  write("emailport", any && mail.port != unset.port, QString::number(mail.port));
  write("emailssl", mail.SSL, flag(mail.SSL));
  write("emailto", !mail.to.isEmpty(), mail.to);
  write("emailfrom", !mail.from.isEmpty(), mail.from);
  write("emailsubject", !mail.subject.isEmpty(), mail.subject);
  write("emailtext", !mail.text.isEmpty(), mail.text);
}

// The alert mail account, enabled once read; a clear `emailpassword` of an
// older file is read and written ciphered.
void readRootAlertMail(const RecordingAttributes& element, emailSendStruct& alertMail, QStringList& alertMailRead) {
  KeptAttributes mail;
  alertMailRead.clear();
  for (const char* name : alertMailNames) {
    if (const auto value = element.attribute(QLatin1String(name))) {
      mail.push_back({QLatin1String(name), *value});
      alertMailRead << QLatin1String(name);
    }
  }
  if (const auto plain = element.attribute(QStringLiteral("emailpassword"))) {
    mail.push_back({QStringLiteral("emailpassword"), *plain});
    alertMailRead << QStringLiteral("emailpasswordc2");
  }
  alertMail = emailSendStruct::of(mail);
  alertMail.enable = true;
}

// The attributes nobody asked for, each after the last asked one before it,
// and the attribute the alert mail account followed.
void keepUnreadRootAttributes(const RecordingAttributes& element, const _xmlNode* node,
                              std::vector<RootSettings::Kept>& kept, std::optional<QString>& alertMailAfter) {
  kept.clear();
  alertMailAfter.reset();
  QString last, previous = QStringLiteral("type");
  for (KeptAttribute& attribute : elementAttributes(node)) {
    const bool isMail = std::any_of(std::begin(alertMailNames), std::end(alertMailNames),
                                    [&](const char* name) { return attribute.name == QLatin1String(name); }) ||
                        attribute.name == QLatin1String("emailpassword");
    if (isMail && !alertMailAfter) alertMailAfter = previous;
    previous = attribute.name;
    if (element.wasAsked(attribute.name)) {
      last = attribute.name;
    } else {
      kept.push_back({last, std::move(attribute)});
    }
  }
}

// Sets the key every password of the file is read with: the key file's when
// it is usable, else the file's own, else the built-in one.
void useRootPasswordKey(const QByteArray& passwordkey, const QString& passwordkeyfile) {
  QByteArray key = passwordkey;
  if (!passwordkeyfile.isEmpty()) {
    QString error;
    if (const auto fromFile = readPasswordKeyFile(passwordkeyfile, &error)) {
      key = *fromFile;
    } else {
      writelog("The password key file %s cannot be used (%s): stored passwords are read with %s", passwordkeyfile, error,
               passwordkey.isEmpty() ? QStringLiteral("the built-in key") : QStringLiteral("passwordkey"));
    }
  }
  try {
    setPasswordKey(key.isEmpty() ? PasswordCipher::defaultKey() : key);
  } catch (const std::invalid_argument& error) {
    debugLog("passwordkey not usable (%s), the built-in key stays", error.what());
    setPasswordKey(PasswordCipher::defaultKey());
  }
}

// A stored password: every stored form is asked for, so that none is kept
// and written back.
QString readRootPassword(const RecordingAttributes& element, const QString& base) {
  for (const char* suffix : {"c2", "", "w"}) element.attribute(base + QLatin1String(suffix));
  if (const auto c2 = element.attribute(base + QStringLiteral("c2"))) {
    if (auto clear = decodePassword(*c2)) return *clear;
    debugLog("%sc2 is not a stored password, left empty", base);
    return QString();
  }
  if (const auto plain = element.attribute(base)) return platform::fromAnsi(QByteArray::fromBase64(plain->toLatin1()));
  if (const auto wide = element.attribute(base + QStringLiteral("w"))) {
    return platform::fromUtf16LE(QByteArray::fromBase64(wide->toLatin1()));
  }
  return QString();
}

// A group's attribute names as written, for the kept attributes that followed them.
template <typename Group>
QStringList groupNames(const Group& group, std::span<const SettingRow<Group>> rows) {
  QStringList names;
  for (const SettingRow<Group>& row : rows) names << group.prefix + row.writtenName();
  return names;
}

// The time-outs and proxies by their own rows; the root's own rules here,
// the others by the rows' reader.
void readRootRow(RootSettings& settings, const RootSettingRow& row, const RecordingAttributes& element) {
  if (const auto* timeOuts = std::get_if<timeOutsType RootSettings::*>(&row.member)) {
    (settings.**timeOuts).readXML(element);
    return;
  }
  if (const auto* proxy = std::get_if<proxyType RootSettings::*>(&row.member)) {
    (settings.**proxy).readXML(element, decodePassword);
    return;
  }
  const QString name = QLatin1String(row.attribute);
  const auto value = [&] { return element.attribute(name); };
  switch (row.read) {
    case SettingRead::folderOrKeep:
      if (const auto folder = value(); folder && !folder->isEmpty()) setSettingText(settings, row, withSeparator(*folder));
      break;
    case SettingRead::folder: setSettingText(settings, row, withSeparator(value().value_or(QString()))); break;
    case SettingRead::password: setSettingText(settings, row, readRootPassword(element, name)); break;
    case SettingRead::passwordOrText: {
      const std::optional<QString> clear = value();
      // The `w` form of these was never written: it stays a kept attribute.
      setSettingText(settings, row,
                     element.attribute(name + QStringLiteral("c2")) ? readRootPassword(element, name)
                                                                     : clear.value_or(QString()));
      break;
    }
    default: readSettingRow(settings, row, element, QString()); break;
  }
}

void writeRootRow(RootWriter& w, const RootSettings& settings, const RootSettingRow& row) {
  if (const auto* timeOuts = std::get_if<timeOutsType RootSettings::*>(&row.member)) {
    const timeOutsType& group = settings.**timeOuts;
    QString text;
    group.writeXML(text);
    w.group(text, groupNames(group, timeOutRows()));
    return;
  }
  if (const auto* proxy = std::get_if<proxyType RootSettings::*>(&row.member)) {
    const proxyType& group = settings.**proxy;
    QString text;
    group.writeXML(text, encodePassword);
    w.group(text, groupNames(group, proxySettingRows()));
    return;
  }
  if (const auto written = writtenSetting(settings, row, PasswordEncoder(encodePassword))) {
    w.raw(written->first, written->second);
  }
}

}  // namespace

RootSettings::RootSettings(const QString& workFolder, const QString& programTempFolder) {
  setStartValues(*this, rootSettingRows());
  if (!workFolder.isEmpty()) defaultfailfolder = withSeparator(workFolder) + QStringLiteral("FAIL/");
  importfolder = withSeparator(workFolder);
  tempfolder = withSeparator(programTempFolder);
}

void RootSettings::readXML(const RecordingAttributes& element, const _xmlNode* node) {
  const auto get = [&](const char* name) { return element.attribute(QLatin1String(name)); };

  get("type");
  // The key comes first: every password of the file is read with it.
  passwordkey = get("passwordkey").value_or(QString()).toUtf8();
  passwordkeyfile = get("passwordkeyfile").value_or(QString());
  useRootPasswordKey(passwordkey, passwordkeyfile);

  for (const RootSettingRow& row : rootSettingRows()) {
    if (!row.onlyWith || get(row.onlyWith)) readRootRow(*this, row, element);
  }

  readRootAlertMail(element, alertMail, alertMailRead);
  if (const auto value = get("currenttempnumber")) currenttempnumber = int(leadingDecimal(*value));
  if (const auto value = get("mirrorarchivefilenumber")) mirrorarchivefilenumber = int(leadingDecimal(*value));
  keepUnreadRootAttributes(element, node, kept, alertMailAfter);
}

void RootSettings::writeXML(QString& text) const {
  RootWriter w(text, kept, alertMailAfter.value_or(QStringLiteral("alertsmstext")),
               [this](RootWriter& writer) { writeAlertMail(writer, alertMail, alertMailRead); });
  if (!passwordkey.isEmpty()) w.raw("passwordkey", QString::fromUtf8(passwordkey));
  if (!passwordkeyfile.isEmpty()) w.raw("passwordkeyfile", passwordkeyfile);
  for (const RootSettingRow& row : rootSettingRows()) writeRootRow(w, *this, row);
  w.finish();
}
