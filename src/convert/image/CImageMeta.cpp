/*
 * Wraps one Exempi packet so that callers can set, read and serialise properties without touching
 * the toolkit's types. The member functions pass each request straight to the toolkit and turn a
 * failure into false or an empty result. addMetaText works on top of them: it brings a text to
 * UTF-8 within the byte limit, then appends or sets it and traces a failure. The constructor
 * initialises the toolkit before it creates the packet those calls work on.
 */
#include "convert/image/CImageMeta.h"

#include "app/Logs.h"
#include "platform/TextCodec.h"
#include "platform/Owned.h"

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

namespace image {

const char* const exifNamespace = NS_EXIF;
const char* const tiffNamespace = NS_TIFF;
const char* const dcNamespace = NS_DC;
const char* const photoshopNamespace = NS_PHOTOSHOP;
const char* const iptcCoreNamespace = NS_IPTC4XMP;

namespace {

// Exempi keeps process-wide tables; its initialisation is not thread-safe,
// so it runs once, and it is never torn down while a thread may use it.
void initialiseToolkit() {
  static const bool initialised = xmp_init();
  (void)initialised;
}

QString toolkitError() { return QStringLiteral("XMP Toolkit error %1").arg(xmp_get_error()); }

using XmpText = Owned<_XmpString, xmp_string_free>;

// Cut at a character boundary.
QByteArray limitedUtf8(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  if (utf8.size() <= CImageMeta::maxTextBytes) return utf8;
  // utf8[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx), cutting
  // there would split a character, so the cut moves back to the lead byte. With a three-byte
  // character at 1999 to 2001, the cut goes from 2000 to 1999 and the whole character is left out.
  qsizetype end = CImageMeta::maxTextBytes;
  while (end > 0 && (std::uint8_t(utf8[end]) & 0xC0) == 0x80) --end;
  utf8.truncate(end);
  return utf8;
}

}  // namespace

struct CImageMeta::Packet {
  Owned<_Xmp, xmp_free> xmp;
};

CImageMeta::CImageMeta() : packet_(std::make_unique<Packet>()) {
  initialiseToolkit();
  packet_->xmp.reset(xmp_new_empty());
}

// Defined here because destroying the unique_ptr needs the complete Packet, which the header only
// declares.
CImageMeta::~CImageMeta() = default;

bool CImageMeta::getProperty(const char* ns, const char* name, QByteArray* value) const {
  XmpText text(xmp_string_new());
  // A property that is not there also gives false; `value` then keeps what it held.
  if (!xmp_get_property(packet_->xmp.get(), ns, name, text.get(), nullptr)) return false;
  *value = QByteArray(xmp_string_cstr(text.get()));
  return true;
}

bool CImageMeta::setProperty(const char* ns, const char* name, const QByteArray& utf8, QString* error) {
  if (xmp_set_property(packet_->xmp.get(), ns, name, utf8.constData(), 0)) return true;
  *error = toolkitError();
  return false;
}

bool CImageMeta::setPropertyInt(const char* ns, const char* name, std::int64_t value, QString* error) {
  if (xmp_set_property_int64(packet_->xmp.get(), ns, name, value, 0)) return true;
  *error = toolkitError();
  return false;
}

bool CImageMeta::appendArrayItem(const char* ns, const char* name, const QByteArray& utf8, QString* error) {
  if (xmp_append_array_item(packet_->xmp.get(), ns, name, XMP_PROP_ARRAY_IS_UNORDERED, utf8.constData(), 0)) return true;
  *error = toolkitError();
  return false;
}

QByteArray CImageMeta::serialize(bool packetWrapper) const {
  XmpText text(xmp_string_new());
  if (!xmp_serialize(packet_->xmp.get(), text.get(), packetWrapper ? 0 : XMP_SERIAL_OMITPACKETWRAPPER, 0)) return {};
  return QByteArray(xmp_string_cstr(text.get()));
}

void addMetaText(CImageMeta& meta, const char* ns, const char* name, const QString& text, bool append) {
  const QByteArray utf8 = limitedUtf8(text);
  QString error;
  bool stored = true;
  if (append) {
    stored = meta.appendArrayItem(ns, name, utf8, &error);
  } else {
    QByteArray current;
    // The comparison is with the text after the cut, so an overlong text set twice counts as
    // unchanged.
    if (meta.getProperty(ns, name, &current) && current == utf8) return;
    stored = meta.setProperty(ns, name, utf8, &error);
  }
  if (!stored) debugLog("addMetaText %hs %hs %s error %hs", ns, name, text, error);
}

void addMetaText(CImageMeta& meta, const char* ns, const char* name, QByteArrayView ansiText, bool append) {
  // Only the first bytes can survive the cut to maxTextBytes of UTF-8.
  addMetaText(meta, ns, name, platform::fromAnsi(ansiText.first(std::min(ansiText.size(), CImageMeta::maxTextBytes))),
              append);
}

}  // namespace image
