// One MIME part of an outgoing mail: the root, a text part or a file
// attachment (a part with a file name). A part owns copies of its children;
// every part has a boundary made from a new UUID (a copy keeps its original's).
//
// Headers and bodies come out as the bytes sent after DATA: UTF-8 text,
// quoted-printable and dot-stuffed for text parts, names that are not
// plain ASCII as RFC 2231 parameters, Base64 lines for
// attachments (read from the file in pieces while they are sent).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CKWDSMTPBodyPart {
 public:
  using Sink = std::function<void(QByteArrayView bytes)>;
  // The largest attachment: 4 GB (code 522 beyond).
  static constexpr qint64 maxAttachmentBytes = (qint64(1) << 32) - 1;

  CKWDSMTPBodyPart();
  CKWDSMTPBodyPart(const CKWDSMTPBodyPart& other);
  CKWDSMTPBodyPart& operator=(const CKWDSMTPBodyPart& other);
  virtual ~CKWDSMTPBodyPart();

  // Makes the part an attachment of the file (title: its name, type application/octet-stream).
  void setFilename(const QString& path);
  const QString& filename() const { return fileName_; }
  void setTitle(const QString& title) { title_ = title; }
  const QString& title() const { return title_; }
  // Line ends become CR LF; the type becomes text/plain.
  void setText(const QString& text);
  const QString& getText() const { return text_; }
  void setContentType(const QString& type) { contentType_ = type; }
  const QString& contentType() const { return contentType_; }
  void setCharset(const QString& charset) { charset_ = charset; }
  const QString& charset() const { return charset_; }
  const QString& getBoundary() const { return boundary_; }

  void addChild(const CKWDSMTPBodyPart& part);
  void removeChildren();
  const CKWDSMTPBodyPart& getChild(std::size_t index) const { return *children_.at(index); }
  std::size_t getChildCount() const { return children_.size(); }
  bool isAttachment() const { return !fileName_.isEmpty(); }

  QByteArray getPartHeader() const;
  // The encoded body, handed to `sink` in pieces. An attachment that cannot
  // be opened or read raises CKWDSMTPException with its errno (facility 7)
  // and its path as details; one of 4 GB or more raises 522.
  void writePartBody(const Sink& sink) const;
  QByteArray getPartBody() const;
  QByteArray getPartFooter() const;

 private:
  void writeAttachment(const Sink& sink) const;

  QString fileName_;
  QString title_;
  QString contentType_ = QStringLiteral("text/plain");
  QString charset_ = QStringLiteral("utf-8");
  QString text_;
  std::vector<std::unique_ptr<CKWDSMTPBodyPart>> children_;
  const CKWDSMTPBodyPart* parent_ = nullptr;
  QString boundary_;
};
