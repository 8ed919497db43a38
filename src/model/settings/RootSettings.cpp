#include "model/settings/RootSettings.h"

#include "app/Logs.h"
#include "app/cipher/PasswordCipher.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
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

  void raw(const char* name, const QString& value) {
    text_ += platform::formatText(" %s=\"%s\"", name, xmlAttributeValue(value));
    after(QLatin1String(name));
  }
  void number(const char* name, qint64 value) { raw(name, QString::number(value)); }
  void flag(const char* name, bool value) { number(name, value ? 1 : 0); }
  void flagWhenSet(const char* name, bool value) {
    if (value) raw(name, QStringLiteral("1"));
  }
  void password(const char* name, const QString& clear) { raw(name, encodePassword(clear)); }
  // A group written by its own writer: kept attributes after any of its names.
  void group(const QString& groupText, std::initializer_list<QString> names) {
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

QStringList prefixed(const QString& prefix, std::initializer_list<const char*> names) {
  QStringList result;
  for (const char* name : names) result << prefix + QLatin1String(name);
  return result;
}

}  // namespace

RootSettings::RootSettings(const QString& workFolder, const QString& programTempFolder)
    : defaultfailfolder(withSeparator(workFolder) + QStringLiteral("FAIL/")),
      importfolder(withSeparator(workFolder)),
      tempfolder(withSeparator(programTempFolder)) {
  if (workFolder.isEmpty()) defaultfailfolder.clear();
}

void RootSettings::readXML(const RecordingAttributes& element, const _xmlNode* node) {
  const auto get = [&](const char* name) { return element.attribute(QLatin1String(name)); };
  const auto toInt = [](const std::optional<QString>& value) { return value ? int(leadingDecimal(*value)) : 0; };
  const auto always = [&](const char* name) { return toInt(get(name)); };
  const auto present = [&](const char* name, auto& field) {
    if (const auto value = get(name)) field = std::remove_reference_t<decltype(field)>(leadingDecimal(*value));
  };
  const auto text = [&](const char* name) { return get(name).value_or(QString()); };
  const auto isOne = [&](const char* name) { return get(name) == QStringLiteral("1"); };
  const auto notZero = [&](const char* name) { return get(name) != QStringLiteral("0"); };

  get("type");
  // The key comes first: every password of the file is read with it.
  passwordkey = text("passwordkey").toUtf8();
  passwordkeyfile = text("passwordkeyfile");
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
  // Every stored form is asked for, so that none is kept and written back.
  const auto readPassword = [&](const char* name) {
    const QString base = QLatin1String(name);
    for (const char* suffix : {"c2", "", "w"}) element.attribute(base + QLatin1String(suffix));
    if (const auto c2 = element.attribute(base + QStringLiteral("c2"))) {
      if (auto clear = decodePassword(*c2)) return *clear;
      debugLog("%sc2 is not a stored password, left empty", base);
      return QString();
    }
    if (const auto plain = element.attribute(base)) {
      return platform::fromAnsi(QByteArray::fromBase64(plain->toLatin1()));
    }
    if (const auto wide = element.attribute(base + QStringLiteral("w"))) {
      return platform::fromUtf16LE(QByteArray::fromBase64(wide->toLatin1()));
    }
    return QString();
  };

  present("autostart", autostart);
  if (const auto value = get("defaultfailfolder"); value && !value->isEmpty()) defaultfailfolder = withSeparator(*value);
  if (const auto value = get("importfolder"); value && !value->isEmpty()) importfolder = *value;
  backupfolder = text("backupfolder");
  username = text("username");
  password = readPassword("password");
  hostname = text("hostname");
  get("gridsize");  // the reader's position offset
  quorvanefolder = text("quorvanefolder");
  port = std::uint16_t(always("port"));
  present("maxpackagesize", maxpackagesize);
  present("ftprollback", ftprollback);
  httpTimeOuts.readXML(element);
  ftpTimeOuts.readXML(element);
  enablesocket = isOne("enablesocket");
  server = text("server");
  serverhttpport = text("serverhttpport");
  listenport = text("listenport");
  comurl = text("comurl");
  ftpProxy.readXML(element, decodePassword);
  httpProxy.readXML(element, decodePassword);
  ftphostname = text("ftphostname");
  ftpusername = text("ftpusername");
  ftpfolder = text("ftpfolder");
  ftppassword = readPassword("ftppassword");
  ftpport = std::uint16_t(always("ftpport"));
  present("ftpbusy", ftpbusy);
  passiveftp = isOne("passiveftp");
  secure = isOne("secure");
  // A missing interval would make its loop spin: the default stays.
  present("pollinterval", pollinterval);
  cpupriority = always("cpupriority");
  present("remotepollinterval", remotepollinterval);
  present("mailpollinterval", mailpollinterval);
  present("downloadthreadsperserver", downloadthreadsperserver);
  get("polllocal");  // never read back: local folders are always polled
  present("filelogentries", filelogentries);
  minretries = unsigned(always("minretries"));
  retrytime = always("retrytime");
  if (retrytime < 20) retrytime = 60000;
  failtime = always("failtime");
  failingui = notZero("failingui");
  failmaxsize = always("failmaxsize");
  failmaxage = always("failmaxage");
  backupmaxsize = always("backupmaxsize");
  backupmaxage = always("backupmaxage");
  present("maxfiles", maxfiles);
  present("maxpackagefiles", maxpackagefiles);
  uploadthreads = unsigned(always("uploadthreads"));
  if (uploadthreads == 0) uploadthreads = 1;
  present("rememberuploads", rememberuploads);
  present("discaccesstime", discaccesstime);
  // A layout value the file lacks keeps its default (a 0 distance stacks boxes).
  if (get("flowdistance1")) {
    present("flowdistance1", flowdistance1);
    present("flowdistance2", flowdistance2);
    present("flowiterations", flowiterations);
    present("flowalgorithm", flowalgorithm);
  }
  present("zoomfactor", zoomfactor);
  tempfolder = text("tempfolder");
  flowanimation = notZero("flowanimation");
  flowshowtemplates = notZero("flowshowtemplates");
  showitemdescription = notZero("showitemdescription");
  showactionnames = isOne("showactionnames");
  guilockpassword = get("guilockpasswordc2") ? readPassword("guilockpassword") : text("guilockpassword");
  get("guilockpassword");
  locale = text("locale");
  if (isOne("guilocked")) guilocked = true;
  itemcodeunique = notZero("itemcodeunique");
  present("alertdelay", alertdelay);
  alertsmsusername = text("alertsmsusername");
  alertsmspassword = get("alertsmspasswordc2") ? readPassword("alertsmspassword") : text("alertsmspassword");
  get("alertsmspassword");
  alertsmsto = text("alertsmsto");
  alertsmstext = text("alertsmstext");
  uploaddmp = isOne("uploaddmp");
  alternativetooltips = isOne("alternativetooltips");
  simplemode = isOne("simplemode");
  backupwaitfiles = isOne("backupwaitfiles");
  enablebackup = isOne("enablebackup");
  indesignactivation = text("indesignactivation");
  indesignfonts = withSeparator(text("indesignfonts"));
  // The alert mail account; a clear `emailpassword` of an older file is
  // read and written ciphered.
  KeptAttributes mail;
  alertMailRead.clear();
  for (const char* name : alertMailNames) {
    if (const auto value = get(name)) {
      mail.push_back({QLatin1String(name), *value});
      alertMailRead << QLatin1String(name);
    }
  }
  if (const auto plain = get("emailpassword")) {
    mail.push_back({QStringLiteral("emailpassword"), *plain});
    alertMailRead << QStringLiteral("emailpasswordc2");
  }
  alertMail = emailSendStruct::of(mail);
  alertMail.enable = true;
  if (const auto value = get("currenttempnumber")) currenttempnumber = int(leadingDecimal(*value));
  if (const auto value = get("mirrorarchivefilenumber")) mirrorarchivefilenumber = int(leadingDecimal(*value));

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

void RootSettings::writeXML(QString& text) const {
  RootWriter w(text, kept, alertMailAfter.value_or(QStringLiteral("alertsmstext")),
               [this](RootWriter& writer) { writeAlertMail(writer, alertMail, alertMailRead); });
  if (!passwordkey.isEmpty()) w.raw("passwordkey", QString::fromUtf8(passwordkey));
  if (!passwordkeyfile.isEmpty()) w.raw("passwordkeyfile", passwordkeyfile);
  w.number("autostart", autostart);
  w.raw("defaultfailfolder", defaultfailfolder);
  w.raw("importfolder", importfolder);
  w.raw("backupfolder", backupfolder);
  w.raw("username", username);
  w.password("passwordc2", password);
  w.raw("hostname", hostname);
  w.raw("gridsize", QStringLiteral("32"));
  w.raw("quorvanefolder", quorvanefolder);
  w.number("port", port);
  w.number("maxpackagesize", maxpackagesize);
  w.number("ftprollback", ftprollback);
  for (const timeOutsType* timeOuts : {&httpTimeOuts, &ftpTimeOuts}) {
    QString group;
    timeOuts->writeXML(group);
    const QStringList names = prefixed(timeOuts->prefix, {"connecttimeout", "sendtimeout", "receivetimeout"});
    w.group(group, {names[0], names[1], names[2]});
  }
  w.flag("enablesocket", enablesocket);
  w.raw("server", server);
  w.raw("serverhttpport", serverhttpport);
  w.raw("listenport", listenport);
  w.raw("comurl", comurl);
  for (const proxyType* proxy : {&ftpProxy, &httpProxy}) {
    QString group;
    proxy->writeXML(group, encodePassword);
    const QStringList names = prefixed(proxy->prefix, {"proxyport", "proxyhost", "proxyuser", "proxypasswordc2",
                                                       "proxytype", "proxyenable", "proxyauthentication"});
    w.group(group, {names[0], names[1], names[2], names[3], names[4], names[5], names[6]});
  }
  w.raw("ftphostname", ftphostname);
  w.raw("ftpusername", ftpusername);
  w.raw("ftpfolder", ftpfolder);
  w.password("ftppasswordc2", ftppassword);
  w.number("ftpport", ftpport);
  w.number("ftpbusy", ftpbusy);
  w.flag("passiveftp", passiveftp);
  w.flag("secure", secure);
  w.number("pollinterval", pollinterval);
  w.number("cpupriority", cpupriority);
  w.number("remotepollinterval", remotepollinterval);
  w.number("mailpollinterval", mailpollinterval);
  w.number("downloadthreadsperserver", downloadthreadsperserver);
  w.flag("polllocal", polllocal);
  w.number("filelogentries", filelogentries);
  w.number("minretries", minretries);
  w.number("retrytime", retrytime);
  w.number("failtime", failtime);
  w.flag("failingui", failingui);
  w.number("failmaxsize", failmaxsize);
  w.number("failmaxage", failmaxage);
  w.number("backupmaxsize", backupmaxsize);
  w.number("backupmaxage", backupmaxage);
  w.number("maxfiles", maxfiles);
  w.number("maxpackagefiles", maxpackagefiles);
  w.number("uploadthreads", uploadthreads);
  w.number("rememberuploads", rememberuploads);
  w.number("discaccesstime", discaccesstime);
  w.number("flowdistance1", flowdistance1);
  w.number("flowdistance2", flowdistance2);
  w.number("flowiterations", flowiterations);
  w.number("flowalgorithm", flowalgorithm);
  w.number("zoomfactor", zoomfactor);
  w.raw("tempfolder", tempfolder);
  w.flag("flowanimation", flowanimation);
  w.flag("flowshowtemplates", flowshowtemplates);
  w.flag("showitemdescription", showitemdescription);
  w.flag("showactionnames", showactionnames);
  w.password("guilockpasswordc2", guilockpassword);
  w.raw("locale", locale);
  w.flag("guilocked", guilocked);
  w.flag("itemcodeunique", itemcodeunique);
  w.number("alertdelay", alertdelay);
  w.raw("alertsmsusername", alertsmsusername);
  w.password("alertsmspasswordc2", alertsmspassword);
  w.raw("alertsmsto", alertsmsto);
  w.raw("alertsmstext", alertsmstext);
  w.flagWhenSet("uploaddmp", uploaddmp);
  w.flagWhenSet("alternativetooltips", alternativetooltips);
  w.flagWhenSet("simplemode", simplemode);
  w.flagWhenSet("backupwaitfiles", backupwaitfiles);
  w.flagWhenSet("enablebackup", enablebackup);
  if (!indesignactivation.isEmpty()) w.raw("indesignactivation", indesignactivation);
  if (!indesignfonts.isEmpty()) w.raw("indesignfonts", indesignfonts);
  w.finish();
}
