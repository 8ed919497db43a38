// Reading SMTP server replies, apart from the connection so they can be
// tested and fuzzed on their own. Replies are bytes as received.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace smtp {

// The authentication mechanisms by the numbers the mail settings use.
enum AuthMethod { AuthNone = 0, AuthCramMd5 = 1, AuthLogin = 2, AuthPlain = 3, AuthNtlm = 4, AuthAuto = 5 };

// Where the last line of a reply starts: after the last CR LF before its own
// line end, else at 0.
qsizetype lastLineStart(QByteArrayView reply);
// A reply is complete when it ends with CR LF and its last line is a final
// line: three digits followed by a space, or three digits alone.
bool isCompleteReply(QByteArrayView reply);
// Checks the lines of `reply` that end from `from` on: each must be a reply
// line (three digits, then a blank, a "-" or its line end). Returns where the
// first line still without its end starts, or -1 at a line that is none.
qsizetype checkReplyLines(QByteArrayView reply, qsizetype from);
// The number in the first three characters of the last line; 0 when they are no digits.
int replyCode(QByteArrayView reply);
// The mechanisms the server lists on any AUTH line of its EHLO reply
// ("250-AUTH ..." or the last line "250 AUTH ..."), upper case; empty when none.
QByteArray authCapability(QByteArrayView ehloReply);
// CRAM-MD5, then LOGIN, then PLAIN, by whole words; AuthNone for none of them.
AuthMethod pickAuthMechanism(QByteArrayView capability);
// The decoded challenge of a "334 <base64>" reply.
QByteArray challengeOf(QByteArrayView reply);
// Whether an AUTH LOGIN prompt asks for `what` ("username" or "password"):
// letter case, blanks, NULs and a final ":" aside, so "Username:" and
// "User Name" NUL both ask for the user name.
bool isLoginPrompt(QByteArrayView challenge, QByteArrayView what);

}  // namespace smtp
