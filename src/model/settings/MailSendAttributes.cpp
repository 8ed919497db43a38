/*
 * Rebuilds an action's mail attributes from a send record, and tells whether two such records hold
 * the same settings. The writer looks up the stored password first, then replaces the whole list
 * in one assignment. Whatever the new list does not name is gone afterwards.
 */
#include "model/settings/MailSendAttributes.h"

#include "app/cipher/PasswordCipher.h"

#include <tuple>

namespace {
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
}  // namespace

void writeSendAttributes(const emailSendStruct& record, KeptAttributes& attributes) {
  // An unchanged password keeps its stored form: each encoding differs.
  const std::optional<QString> stored = keptValue(attributes, u"emailpasswordc2");
  // False when there is no stored encoded password, so one that came from the plain attribute is
  // encoded afresh below. `stored` holds its own text and so outlives the replacement of the list.
  const bool samePassword = stored && decodePassword(*stored) == record.password;
  attributes = {{QStringLiteral("enableemail"), flag(record.enable)},
                {QStringLiteral("emailserver"), record.server},
                {QStringLiteral("emailusername"), record.userName},
                {QStringLiteral("emailpasswordc2"), samePassword ? *stored : encodePassword(record.password)},
                {QStringLiteral("emailport"), QString::number(record.port)},
                {QStringLiteral("emailssl"), flag(record.SSL)},
                {QStringLiteral("enableemailcollectfiles"), flag(record.collect)},
                {QStringLiteral("emailcollectfiles"), QString::number(record.collectMode)},
                {QStringLiteral("emailcollectwait"), QString::number(record.collectWait)},
                {QStringLiteral("emailto"), record.to},
                {QStringLiteral("emailfrom"), record.from},
                {QStringLiteral("emailsubject"), record.subject},
                {QStringLiteral("emailattach"), flag(record.attach)},
                {QStringLiteral("emailtext"), record.text}};
}

bool sameSendSettings(const emailSendStruct& a, const emailSendStruct& b) {
  // The tuples hold references, so nothing is copied. A setting added to the record counts as a
  // difference only once it is listed here.
  const auto fields = [](const emailSendStruct& r) {
    return std::tie(r.enable, r.attach, r.collect, r.SSL, r.collectMode, r.collectWait, r.server, r.userName,
                    r.password, r.to, r.from, r.subject, r.port, r.text);
  };
  return fields(a) == fields(b);
}
