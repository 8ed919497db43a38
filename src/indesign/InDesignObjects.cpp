/*
 * Turns each property read, property write and method call on a proxy into one wire request and
 * sends it over the proxy's connection. get and put convert a member code to a name and go on to
 * getByName and putByName; text, number and bounds read through get and check the answer's type. A
 * proxy without a connection throws before anything is sent, and the document methods only order
 * their arguments for call.
 */
#include "indesign/InDesignObjects.h"

namespace indesign {

namespace wire = platform::standin::wire;

namespace {

// Source named in the errors raised here rather than answered by InDesign.
const QString proxySource = QStringLiteral("Vandrel");

wire::Request request(const QJsonObject& ref, const QString& member, wire::Access access, const QJsonArray& arguments) {
  wire::Request built;
  built.object = ref;
  built.member = member;
  built.access = access;
  built.arguments = arguments;
  return built;
}

}  // namespace

QJsonValue IdObject::get(const char* member) const { return getByName(QLatin1String(member)); }

void IdObject::put(const char* member, const QJsonValue& value) const { putByName(QLatin1String(member), value); }

QJsonValue IdObject::call(const char* member, const QJsonArray& arguments) const {
  if (!connection_) throw InDesignError(hresult::unavailable, QStringLiteral("No InDesign object"), proxySource);
  return connection_->call(request(ref_, QLatin1String(member), wire::Access::call, arguments));
}

QJsonValue IdObject::getByName(const QString& name) const {
  if (!connection_) throw InDesignError(hresult::unavailable, QStringLiteral("No InDesign object"), proxySource);
  return connection_->call(request(ref_, name, wire::Access::get, {}));
}

void IdObject::putByName(const QString& name, const QJsonValue& value) const {
  if (!connection_) throw InDesignError(hresult::unavailable, QStringLiteral("No InDesign object"), proxySource);
  // The value travels as a one-element argument list, and the answer is dropped.
  connection_->call(request(ref_, name, wire::Access::put, {value}));
}

QString IdObject::name() const { return text("0"); }

QString IdObject::text(const char* member) const {
  const QJsonValue value = get(member);
  // toString would turn a number or null into an empty text, so the type is checked first.
  if (!value.isString()) throw InDesignError(hresult::typeMismatch, QStringLiteral("'%1' is no text").arg(QLatin1String(member)), proxySource);
  return value.toString();
}

double IdObject::number(const char* member) const {
  const QJsonValue value = get(member);
  if (!value.isDouble()) throw InDesignError(hresult::typeMismatch, QStringLiteral("'%1' is no number").arg(QLatin1String(member)), proxySource);
  return value.toDouble();
}

IdBounds IdObject::bounds(const char* member) const {
  const QJsonValue value = get(member);
  // toArray gives an empty array for anything that is no array, so the size test below rejects
  // that too.
  const QJsonArray array = value.toArray();
  if (array.size() != 4) throw InDesignError(hresult::typeMismatch, QStringLiteral("'%1' are no bounds").arg(QLatin1String(member)), proxySource);
  return {array[0].toDouble(), array[1].toDouble(), array[2].toDouble(), array[3].toDouble()};
}

void IdDocument::close(std::uint32_t saveOption, const QString& savingIn, const QString& versionComments,
                       bool forceSave) const {
  // Codes go as double because QJsonValue has no unsigned type; a double holds 32 bits exactly.
  call("clos", {double(saveOption), savingIn, versionComments, forceSave});
}

void IdDocument::save(const QString& to, bool stationery, const QString& versionComments, bool forceSave) const {
  call("save", {to, stationery, versionComments, forceSave});
}

void IdDocument::exportFile(std::uint32_t format, const QString& to, bool showingOptions, const QString& preset,
                            const QString& versionComments, bool forceSave) const {
  // An empty preset is sent as JSON null, not as an empty text.
  call("expt", {double(format), to, showingOptions, preset.isEmpty() ? QJsonValue() : QJsonValue(preset),
                versionComments, forceSave});
}

}  // namespace indesign
