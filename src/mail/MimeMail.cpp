/*
 * Parses the bytes of a mail into a MimeMail with GMime. parseMimeMail() reads the address,
 * subject and date headers, then has GMime call visitPart() on the parts, which fills the MimeMail
 * passed as its data pointer. The first unnamed text/plain part not marked as an attachment
 * becomes the body; attached mails, named parts and parts marked as attachments are listed as
 * attachments, and other parts are left out. Strings and objects that GMime hands over for release
 * sit in Owned wrappers.
 */
#include "mail/MimeMail.h"

#include "platform/Owned.h"

// GLib's headers use names that are Qt keywords; the build turns those off.
#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace {

template <class T>
using GObjectPtr = Owned<T, g_object_unref>;

void initialiseOnce() {
  // Several threads may parse at once: call_once runs g_mime_init() a single time and makes the
  // others wait until it is done.
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

QString utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QString addresses(InternetAddressList* list) {
  if (!list) return {};
  const Owned<char, g_free> text(internet_address_list_to_string(list, nullptr, FALSE));
  return utf8(text.get());
}

QByteArray streamBytes(GMimeStream* stream) {
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  // Copies the bytes, because the array belongs to the stream, which the callers release as they
  // return.
  return array ? QByteArray(reinterpret_cast<const char*>(array->data), qsizetype(array->len)) : QByteArray();
}

// The decoded content of a leaf part.
QByteArray decodedContent(GMimePart* part) {
  GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
  if (!wrapper) return {};
  const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
  if (g_mime_data_wrapper_write_to_stream(wrapper, stream.get()) < 0) return {};
  return streamBytes(stream.get());
}

// A part or mail as it stands, its lines ending in CR LF as mail files do.
QByteArray serialised(GMimeObject* object) {
  const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
  const Owned<GMimeFormatOptions, g_mime_format_options_free> options(g_mime_format_options_new());
  g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
  if (g_mime_object_write_to_stream(object, options.get(), stream.get()) < 0) return {};
  return streamBytes(stream.get());
}

std::optional<qint64> sizeParameter(GMimeObject* object) {
  const char* size = g_mime_object_get_content_type_parameter(object, "size");
  if (!size) return std::nullopt;
  bool ok = false;
  const qint64 value = QByteArray(size).trimmed().toLongLong(&ok);
  // An unreadable number gives no value rather than 0: "12k" is refused, while " 120 " is read as
  // 120.
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

void visitPart(GMimeObject*, GMimeObject* object, gpointer data) {
  auto& mail = *static_cast<MimeMail*>(data);
  if (GMIME_IS_MESSAGE_PART(object)) {
    const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
    // The attached mail itself, without the part headers that carried it.
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    mail.attachments.push_back({utf8(name), sizeParameter(object), serialised(inner ? GMIME_OBJECT(inner) : object), true});
    return;
  }
  // Multipart containers are visited as well; they have no content of their own and end here.
  if (!GMIME_IS_PART(object)) return;
  auto* part = GMIME_PART(object);
  const QString name = utf8(g_mime_part_get_filename(part));
  // A file name alone makes a part an attachment, so a named text part never becomes the body.
  const bool attachment = g_mime_part_is_attachment(part) || !name.isEmpty();
  if (!attachment && GMIME_IS_TEXT_PART(object) && mail.textBodyBytes.isNull()) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (type && g_mime_content_type_is_type(type, "text", "plain")) {
      mail.textBodyBytes = decodedContent(part);
      // A null array means that no body was found yet. An empty body is therefore made non-null,
      // or a later text part would take its place.
      if (mail.textBodyBytes.isNull()) mail.textBodyBytes = QByteArray("");
      mail.textCharset = utf8(g_mime_object_get_content_type_parameter(object, "charset"));
      // GMime converts this text to UTF-8 by the part's charset, while textBodyBytes keeps the
      // bytes in the mail's own charset.
      const Owned<char, g_free> text(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
      mail.textBody = utf8(text.get());
      return;
    }
  }
  if (!attachment) return;
  mail.attachments.push_back({name, sizeParameter(object), decodedContent(part)});
}

}  // namespace

std::optional<MimeMail> parseMimeMail(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  initialiseOnce();
  const GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), std::size_t(bytes.size())));
  const GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  const GObjectPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) return std::nullopt;
  MimeMail mail;
  mail.from = addresses(g_mime_message_get_from(message.get()));
  mail.to = addresses(g_mime_message_get_to(message.get()));
  mail.subject = utf8(g_mime_message_get_subject(message.get()));
  if (GDateTime* date = g_mime_message_get_date(message.get())) {
    // Only the instant is kept: the offset given in the Date header is lost in Unix seconds.
    mail.received = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date));
  }
  g_mime_message_foreach(message.get(), visitPart, &mail);
  return mail;
}
