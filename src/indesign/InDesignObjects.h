// The scripting surface of InDesign as the program uses it: application,
// documents, pages, layers, text frames, text style ranges, tables and
// cells, links, fonts, PDF export presets and preferences. Each object is a
// reference the application made and a connection to call it through; each
// member is the application's four-character member code. Collections are
// 1-based. Every call throws InDesignError on failure (InDesignError.h).
#pragma once

#include "indesign/InDesignConnection.h"
#include "standins/InDesignWire.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace indesign {

using platform::standin::wire::fourCharCode;

// Enumeration values and export formats.
namespace idcode {
// Codes are four characters long, so shorter ones are filled up with blanks, and upper and lower
// case differ.
constexpr std::uint32_t yes = fourCharCode("yes ");
constexpr std::uint32_t no = fourCharCode("no  ");
constexpr std::uint32_t linkMissing = fourCharCode("lmis");
constexpr std::uint32_t linkOutOfDate = fourCharCode("lood");
constexpr std::uint32_t linkEmbedded = fourCharCode("Lmbd");
constexpr std::uint32_t fontInstalled = fourCharCode("fsIn");
constexpr std::uint32_t formatJpeg = fourCharCode("JPG ");
constexpr std::uint32_t formatPdf = fourCharCode("t_PD");
constexpr std::uint32_t allPages = fourCharCode("prna");
constexpr std::uint32_t jpegAll = fourCharCode("jpRA");
constexpr std::uint32_t jpegRange = fourCharCode("jpRR");
constexpr std::uint32_t points = fourCharCode("zpoi");
constexpr std::uint32_t millimeters = fourCharCode("zmms");
constexpr std::uint32_t spreadOrigin = fourCharCode("RCSo");
constexpr std::uint32_t neverInteract = fourCharCode("eNvr");
constexpr std::uint32_t unicode = fourCharCode("sv16");
constexpr std::uint32_t windowsPlatform = fourCharCode("Wndz");
constexpr std::uint32_t textContent = fourCharCode("text");
}  // namespace idcode

// top, left, bottom, right
using IdBounds = std::array<double, 4>;

// A proxy: it keeps no copy of the object's properties, so each read asks the application again.
// Methods that write are const because they change the application's object, not the proxy.
class IdObject {
 public:
  // Makes a null proxy; get, put and call on it throw hresult::unavailable.
  IdObject() = default;
  IdObject(std::shared_ptr<InDesignConnection> connection, QJsonObject ref)
      : connection_(std::move(connection)), ref_(std::move(ref)) {}

  // Tells only whether a connection is held, not whether the object still exists in InDesign.
  bool isNull() const { return !connection_; }
  QJsonValue get(const char* member) const;
  void put(const char* member, const QJsonValue& value) const;
  QJsonValue call(const char* member, const QJsonArray& arguments = {}) const;
  // A member found by its name instead of its code ("ContentType", "resolution").
  QJsonValue getByName(const QString& name) const;
  void putByName(const QString& name, const QJsonValue& value) const;
  QString name() const;  // member 0

 protected:
  // Wraps an answered reference in T on the same connection; throws typeMismatch when the answer
  // is no object.
  template <class T>
  T as(const QJsonValue& value) const;
  QString text(const char* member) const;
  // Like text, throws typeMismatch instead of converting an answer of another type.
  double number(const char* member) const;
  // Enumeration codes arrive as JSON numbers, which hold any 32-bit value exactly.
  std::uint32_t code(const char* member) const { return std::uint32_t(number(member)); }
  IdBounds bounds(const char* member) const;

  // Passed on to each proxy made through as(), so the connection object lives as long as any of
  // them.
  std::shared_ptr<InDesignConnection> connection_;
  QJsonObject ref_;
};

// A typed view of an application collection. Each element access is a call of its own, so a loop
// over n items costs n calls plus those for the count.
template <class T>
class IdCollection : public IdObject {
 public:
  using IdObject::IdObject;
  // Asked anew on each use; exportPDF reads it once before its loop.
  int count() const { return int(number("cnte")); }
  // The index runs from 1 to count(). Code "0" called with an index picks an element, while read
  // without arguments it is the name.
  T item(int index) const { return as<T>(call("0", {index})); }
  T itemById(int id) const { return as<T>(call("ByID", {id})); }
};

class IdPreferences : public IdObject {
 public:
  using IdObject::IdObject;
  void set(const char* member, const QJsonValue& value) const { put(member, value); }
  void setCode(const char* member, std::uint32_t value) const { put(member, double(value)); }
};

class IdPreset : public IdObject {
 public:
  using IdObject::IdObject;
};

class IdLayer : public IdObject {
 public:
  using IdObject::IdObject;
  // toBool answers false for anything but a JSON true, so an unexpected answer reads as hidden
  // instead of throwing.
  bool visible() const { return get("pvis").toBool(); }
  void setVisible(bool visible) const { put("pvis", visible); }
};

class IdFont : public IdObject {
 public:
  using IdObject::IdObject;
  QString postScriptName() const { return text("fPSN"); }
  QString family() const { return text("fFam"); }
  std::uint32_t status() const { return code("stts"); }
};

class IdLink : public IdObject {
 public:
  using IdObject::IdObject;
  // To be compared with the idcode link states, such as linkMissing or linkOutOfDate.
  std::uint32_t status() const { return code("stts"); }
  QString filePath() const { return text("path"); }
  // Points the link at another file (the file object of the original: a path here).
  void relink(const QString& path) const { call("rlnk", {path}); }
  void update() const { call("updt"); }
};

class IdTextFrame;

class IdRange : public IdObject {
 public:
  using IdObject::IdObject;
  // Text, or a number for a special character.
  QJsonValue contents() const { return get("pcnt"); }
  // Writes text only, though contents() may answer a number; a special character read as a number
  // cannot be written back through here.
  void setContents(const QString& contents) const { put("pcnt", contents); }
  double pointSize() const { return number("ptsz"); }
  void setPointSize(double size) const { put("ptsz", size); }
  int index() const { return int(number("pidx")); }
  double horizontalScale() const { return number("phzs"); }
  // Defined at the end of the header, since as() needs the complete IdTextFrame.
  IdCollection<IdTextFrame> parentTextFrames() const;
  // Typed as plain IdObject, so beyond name() only the untyped get, put and call are at hand.
  IdCollection<IdObject> anchoredItems() const;
};

class IdCell : public IdObject {
 public:
  using IdObject::IdObject;
  IdCollection<IdRange> textStyleRanges() const { return as<IdCollection<IdRange>>(get("tsrs")); }
};

class IdTable : public IdObject {
 public:
  using IdObject::IdObject;
  // Text inside a table is reached by tables(), cells(), then textStyleRanges() of each cell.
  IdCollection<IdCell> cells() const { return as<IdCollection<IdCell>>(get("Cels")); }
};

// Also the type given to page items that are no text frames, because IdPage::allPageItems wraps
// whatever it lists in it; test isTextFrame() before using the text members.
class IdTextFrame : public IdObject {
 public:
  using IdObject::IdObject;
  int id() const { return int(number("ID  ")); }
  // A page item is a text frame when its reference names that interface
  // (the original asked the item for the interface).
  bool isTextFrame() const { return ref_.value(QStringLiteral("k")) == QLatin1String("frame"); }
  IdBounds visibleBounds() const { return bounds("vbnd"); }
  IdLayer layer() const { return as<IdLayer>(get("pilr")); }
  IdTextFrame startTextFrame() const { return as<IdTextFrame>(get("ftxf")); }
  IdTextFrame endTextFrame() const { return as<IdTextFrame>(get("ltxf")); }
  // Like IdLayer::visible, false also for an answer that is no boolean.
  bool overflows() const { return get("OVRF").toBool(); }
  IdCollection<IdRange> textStyleRanges() const { return as<IdCollection<IdRange>>(get("tsrs")); }
  IdCollection<IdTable> tables() const { return as<IdCollection<IdTable>>(get("Tbls")); }
};

class IdPage : public IdObject {
 public:
  using IdObject::IdObject;
  int id() const { return int(number("ID  ")); }
  // Qualified, because this bounds() hides the inherited bounds(member).
  IdBounds bounds() const { return IdObject::bounds("pbnd"); }
  // Takes two calls, one for the section object and one for its name, and throws when the first
  // answers no object.
  QString sectionName() const { return as<IdObject>(get("SnAd")).name(); }
  IdCollection<IdTextFrame> allPageItems() const { return as<IdCollection<IdTextFrame>>(get("aPgi")); }
  IdTextFrame itemById(int id) const { return as<IdTextFrame>(call("ByID", {id})); }
};

class IdDocument : public IdObject {
 public:
  using IdObject::IdObject;
  // saveOption is idcode::yes or idcode::no; savingIn empty: the document's own path.
  void close(std::uint32_t saveOption, const QString& savingIn, const QString& versionComments, bool forceSave) const;
  void save(const QString& to, bool stationery, const QString& versionComments, bool forceSave) const;
  // format is idcode::formatJpeg or idcode::formatPdf; preset empty: the current settings.
  void exportFile(std::uint32_t format, const QString& to, bool showingOptions, const QString& preset,
                  const QString& versionComments, bool forceSave) const;
  void undo() const { call("undo"); }
  // The document's own view preferences; the application has its own under the same code.
  IdPreferences viewPreferences() const { return as<IdPreferences>(get("vwpp")); }
  IdCollection<IdPage> pages() const { return as<IdCollection<IdPage>>(get("pags")); }
  IdCollection<IdLink> links() const { return as<IdCollection<IdLink>>(get("lnks")); }
  IdCollection<IdLayer> layers() const { return as<IdCollection<IdLayer>>(get("lyrs")); }
  IdCollection<IdFont> fonts() const { return as<IdCollection<IdFont>>(get("FnTs")); }
};

class IdApplication : public IdObject {
 public:
  // The empty reference stands for the application itself; the other proxies are reached through
  // its members.
  explicit IdApplication(std::shared_ptr<InDesignConnection> connection)
      : IdObject(std::move(connection), QJsonObject{}) {}
  IdCollection<IdDocument> documents() const { return as<IdCollection<IdDocument>>(get("docs")); }
  // Opens without a window when showingWindow is false.
  IdDocument open(const QString& path, bool showingWindow) const { return as<IdDocument>(call("odoc", {path, showingWindow})); }
  void updateFonts() const { call("UpFn"); }
  QString fullName() const { return text("fnam"); }
  IdCollection<IdPreset> pdfExportPresets() const { return as<IdCollection<IdPreset>>(get("PFss")); }
  // Held by the application, not by a document, so settings carry over to the next export unless
  // set again.
  IdPreferences pdfExportPreferences() const { return as<IdPreferences>(get("DFpf")); }
  IdPreferences jpegExportPreferences() const { return as<IdPreferences>(get("pjpP")); }
  IdPreferences textExportPreferences() const { return as<IdPreferences>(get("pTXE")); }
  IdPreferences scriptPreferences() const { return as<IdPreferences>(get("pScr")); }
  IdPreferences viewPreferences() const { return as<IdPreferences>(get("vwpp")); }
};

template <class T>
T IdObject::as(const QJsonValue& value) const {
  // Null counts as no object too, so an absent object surfaces here as an error and not as a null
  // proxy.
  if (!value.isObject()) {
    throw InDesignError(hresult::typeMismatch, QStringLiteral("InDesign answered no object"), QStringLiteral("Vandrel"));
  }
  // T needs a constructor taking connection and reference, which the wrapped types inherit from
  // IdObject.
  return T(connection_, value.toObject());
}

inline IdCollection<IdTextFrame> IdRange::parentTextFrames() const {
  return as<IdCollection<IdTextFrame>>(get("pTxS"));
}
inline IdCollection<IdObject> IdRange::anchoredItems() const { return as<IdCollection<IdObject>>(get("aPgi")); }

}  // namespace indesign
