// The metadata of one image as one XMP packet (held by Exempi), with what
// the reading of its Photoshop layers found: whether the transparency came
// from them, and the reader's message when it failed.
//
// Not shared between threads: the conversion that reads an image owns it.
// Exempi is initialised once for the process by the first object made.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

namespace image {

// The namespaces of the schemas the image metadata writes.
extern const char* const exifNamespace;
extern const char* const tiffNamespace;
extern const char* const dcNamespace;
extern const char* const photoshopNamespace;
extern const char* const iptcCoreNamespace;

class CImageMeta {
 public:
  // The most bytes of UTF-8 a text property takes; longer texts are cut.
  static constexpr qsizetype maxTextBytes = 2000;

  CImageMeta();
  ~CImageMeta();
  CImageMeta(const CImageMeta&) = delete;
  CImageMeta& operator=(const CImageMeta&) = delete;

  // The toolkit's calls; each returns false with the toolkit's error as
  // text in `error`.
  bool getProperty(const char* ns, const char* name, QByteArray* value) const;
  bool setProperty(const char* ns, const char* name, const QByteArray& utf8, QString* error);
  bool setPropertyInt(const char* ns, const char* name, std::int64_t value, QString* error);
  bool appendArrayItem(const char* ns, const char* name, const QByteArray& utf8, QString* error);

  // The packet as XML in UTF-8; with `packetWrapper` inside the
  // "<?xpacket" processing instructions that embedding in a file needs.
  QByteArray serialize(bool packetWrapper) const;

  bool mask() const { return mask_; }
  void setMask() { mask_ = true; }
  const QString& errorText() const { return errorText_; }
  void setErrorText(QString text) { errorText_ = std::move(text); }

 private:
  struct Packet;
  std::unique_ptr<Packet> packet_;
  bool mask_ = false;
  QString errorText_;
};

// Stores one text property (UTF-8, at most maxTextBytes): with `append` as a
// new item of an unordered array; otherwise set, unless it already holds
// exactly this text. A toolkit error is traced, never passed on.
void addMetaText(CImageMeta& meta, const char* ns, const char* name, const QString& text, bool append);
// The same for an 8-bit text in the ANSI code page.
void addMetaText(CImageMeta& meta, const char* ns, const char* name, QByteArrayView ansiText, bool append);

}  // namespace image
