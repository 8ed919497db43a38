// What a crash report must never carry: every password of the settings and
// the profile, the dump server's own, and the user information of URLs. The
// scrubber learns the secrets from the files before they are zipped, and
// every file of the zip passes through it, so a secret that a log line or a
// data file repeats is gone too, in each form it is likely to take there:
// plain, XML-escaped, percent-encoded, Base64 (at any alignment, as inside
// an HTTP Basic header), UTF-16 and the stored cipher text.
#pragma once

#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStage.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

class CrashReportScrubber {
 public:
  // What stands in the report where a secret was.
  static constexpr const char* mask = "********";
  // Shorter secrets are removed where they are stored (their attributes and
  // keys) but not searched for everywhere: they would mask random text.
  static constexpr qsizetype minimumSearchedLength = 4;

  // The secrets of a settings text (Vandrel.XML or its pre-crash copy):
  // password attributes (the key too), in stored and decoded form, and URL
  // passwords.
  void learnSettings(const QByteArray& xml);
  // The secrets of a profile text (Vandrel.ini): its password keys.
  void learnProfile(const QByteArray& ini);
  void learnSecret(const QString& secret);

  // Profile text with the values of password keys emptied.
  QByteArray scrubProfile(const QByteArray& ini) const;
  // Any file (settings texts after removePasswordAttributes): URL user
  // information removed, every form of every secret masked, in one pass
  // over the bytes however many secrets there are.
  QByteArray scrub(const QByteArray& bytes) const;
  // The same as a stage that writes the scrubbed bytes to `next`, for files
  // too large to hold: only the bytes a secret may still begin in are held.
  // Secrets learnt after the stage was made are not searched for.
  std::unique_ptr<ByteStage> scrubbing(ByteStage& next) const;
  // Pumps the file open at `source` (the part `control` names) through the
  // scrubbing stage into `target`, which is open for writing and flushed.
  PumpOutcome scrubFile(int source, QFile& target, const PumpControl& control = {}) const;
  // The forms searched for, in the order learnt.
  const std::vector<QByteArray>& forms() const { return forms_; }

 private:
  void learnForms(const QByteArray& form);

  std::vector<QByteArray> forms_;  // in the order learnt
};

// The bytes without the user information of any "scheme://user:password@"
// URL (a report or a flow file leaves the installation; the URL still works
// for looking at, not for logging in).
QByteArray removeUrlUserInfo(const QByteArray& bytes);
