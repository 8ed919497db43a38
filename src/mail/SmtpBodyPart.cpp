/*
 * Builds one MIME part of an outgoing mail, a text or a file attachment, as header, body and
 * closing boundary. Parts form a tree: a part owns copies of its children, which point back to it
 * and take the boundary in their header from it, so a child's header is complete only while it
 * hangs in its parent. Bodies go to a sink in pieces, and a file is opened only when its body is
 * written.
 */
#include "mail/SmtpBodyPart.h"

#include "mail/MailException.h"
#include "mail/MimeCodecs.h"
#include "platform/RegularFile.h"

#include <QFileInfo>
#include <QUuid>

#include <unistd.h>

namespace {

// Normalises every line end (CR LF, a lone CR, a lone LF) to CR LF.
QString withCrLf(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 32);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r')) {
      out += QStringLiteral("\r\n");
      // Skips the LF of a pair, which would otherwise add a second line end and turn one break
      // into two.
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    } else if (c == QLatin1Char('\n')) {
      out += QStringLiteral("\r\n");
    } else {
      out += c;
    }
  }
  return out;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

CKWDSMTPBodyPart::CKWDSMTPBodyPart() : boundary_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

CKWDSMTPBodyPart::CKWDSMTPBodyPart(const CKWDSMTPBodyPart& other) { *this = other; }

// The copy keeps the boundary but belongs to no parent until addChild() gives it one. Children are
// copied in depth, as addChild() comes back here for each level.
CKWDSMTPBodyPart& CKWDSMTPBodyPart::operator=(const CKWDSMTPBodyPart& other) {
  if (this == &other) return *this;
  fileName_ = other.fileName_;
  title_ = other.title_;
  contentType_ = other.contentType_;
  charset_ = other.charset_;
  text_ = other.text_;
  boundary_ = other.boundary_;
  parent_ = nullptr;
  children_.clear();
  for (const auto& child : other.children_) addChild(*child);
  return *this;
}

CKWDSMTPBodyPart::~CKWDSMTPBodyPart() = default;

void CKWDSMTPBodyPart::setFilename(const QString& path) {
  fileName_ = path;
  title_ = QFileInfo(path).fileName();
  contentType_ = QStringLiteral("application/octet-stream");
}

void CKWDSMTPBodyPart::setText(const QString& text) {
  text_ = withCrLf(text);
  contentType_ = QStringLiteral("text/plain");
}

// Later changes to `part` do not reach the child. It lives on the heap, so the parent pointers of
// its own children stay valid when children_ grows.
void CKWDSMTPBodyPart::addChild(const CKWDSMTPBodyPart& part) {
  auto child = std::make_unique<CKWDSMTPBodyPart>(part);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void CKWDSMTPBodyPart::removeChildren() { children_.clear(); }

QByteArray CKWDSMTPBodyPart::getPartHeader() const {
  const QByteArray parentBoundary = parent_ != nullptr ? parent_->boundary_.toLatin1() : QByteArray();
  QByteArray header;
  if (isAttachment()) {
    // The length passed along is the column where the parameter begins: 40 after "Content-Type:
    // application/octet-stream; ".
    const QByteArray typeLine = "Content-Type: " + contentType_.toUtf8() + "; ";
    const QByteArray dispositionLine = "Content-Disposition: attachment; ";
    header = "\r\n\r\n--" + parentBoundary + "\r\n" + typeLine + mime::headerParameter("name", title_, typeLine.size()) +
             "\r\nContent-Transfer-Encoding: base64\r\n" + dispositionLine +
             mime::headerParameter("filename", title_, dispositionLine.size()) + "\r\n";
  } else {
    header = "\r\n--" + parentBoundary + "\r\nContent-Type: " + contentType_.toUtf8() + "; charset=" + charset_.toUtf8() +
             "\r\nContent-Transfer-Encoding: quoted-printable\r\n";
  }
  return header + "\r\n";
}

void CKWDSMTPBodyPart::writePartBody(const Sink& sink) const {
  if (isAttachment()) {
    writeAttachment(sink);
    return;
  }
  // A line with a lone dot would end the mail in SMTP, so dots are doubled here and the sink must
  // not do it again. Base64 has no dots, so attachments go without.
  sink(mime::dotStuffed(mime::quotedPrintable(text_.toUtf8())));
}

void CKWDSMTPBodyPart::writeAttachment(const Sink& sink) const {
  struct stat status {};
  const Descriptor file(platform::openRegularFile(fileName_, status));
  if (file.get() < 0) throwSmtp(errno, MailException::facilitySystem, fileName_);
  if (status.st_size > maxAttachmentBytes) throwSmtp(522, MailException::facilityInterface);
  // Whole lines per read, so the pieces join without a seam.
  constexpr qsizetype chunk = mime::Base64Lines::lineBytes * 1024;
  QByteArray buffer(chunk, Qt::Uninitialized);
  mime::Base64Lines lines;
  QByteArray encoded;
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.data(), chunk);
    if (got < 0 && errno == EINTR) continue;
    // A short attachment must not go out as if it were whole.
    if (got < 0) throwSmtp(errno, MailException::facilitySystem, fileName_);
    if (got == 0) break;
    encoded.clear();
    lines.write(QByteArrayView(buffer.constData(), got), encoded);
    // The sink must use or copy the bytes before it returns, since `encoded` is emptied and filled
    // again in the next round.
    sink(encoded);
  }
  encoded.clear();
  lines.finish(encoded);
  if (!encoded.isEmpty()) sink(encoded);
}

QByteArray CKWDSMTPBodyPart::getPartBody() const {
  QByteArray body;
  writePartBody([&body](QByteArrayView bytes) { body += bytes; });
  return body;
}

// Uses the part's own boundary, where getPartHeader() uses the parent's: it closes the list of
// children and belongs after the last of them.
QByteArray CKWDSMTPBodyPart::getPartFooter() const { return "\r\n--" + boundary_.toLatin1() + "--"; }
