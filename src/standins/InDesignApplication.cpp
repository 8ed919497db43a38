/*
 * Answers requests that name an object and one of its members, for documents held in memory.
 * handle() takes the request, dispatch() picks a method by the kind in the object reference, and
 * the reply is a plain value or a further reference to ask about next. References hold only ids,
 * indexes and names, so they are resolved against documents_ at each request and fail once their
 * target is gone. Edits to a model call OpenDocument::change() first, which feeds undo. Failures
 * travel as ServerError up to handle().
 */
#include "standins/InDesignApplication.h"

#include "platform/AtomicFile.h"
#include "standins/InDesignExport.h"
#include "standins/InDesignFaults.h"
#include "standins/ResidentMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace platform::standin {

using wire::Access;
using wire::fourCharCode;

// One open file: the model that requests read and edit, and the earlier states to go back to. Its
// id is what references carry under "d"; the path is where a save without a name goes and how
// open() recognises a file it already holds.
struct InDesignApplication::OpenDocument {
  int id = 0;
  QString path;
  IdDocumentModel model;
  std::vector<IdDocumentModel> undo;  // states before each change, newest last
  std::optional<ResidentMemory> grown;  // the "grow" fault's memory, given back at close

  // Call this after the new value has been checked and just before the model is edited. Called too
  // early, a refused request would leave an undo step that changes nothing; called too late, the
  // old state would be lost. It copies the whole model, so a step costs as much memory as the
  // document.
  void change() {
    // A long edit session must not grow without bound: the oldest states go.
    constexpr std::size_t maxUndo = 256;
    // With 256 states stored, the oldest is dropped before the new one is added, so at most the
    // last 256 changes can be undone.
    if (undo.size() == maxUndo) undo.erase(undo.begin());
    undo.push_back(model);
  }
};

namespace {

const QString errorSource = QStringLiteral("InDesign");

// Carries an error code from any depth up to handle(). It does not derive from std::exception, so
// handle() needs a catch clause of its own for it, and the handler for std::out_of_range in
// exportDocument() lets it pass.
struct ServerError {
  std::uint32_t code;
  QString description;
};

[[noreturn]] void raise(std::uint32_t code, const QString& description) { throw ServerError{code, description}; }

[[noreturn]] void noMember(const wire::Request& request) {
  raise(indesignerror::memberNotFound, QStringLiteral("Member '%1' not found").arg(request.member));
}

// Makes an object reference: "k" is the kind that dispatch() goes by, the rest says which object.
// Here "d" is a document id, "f" a frame id, "t" and "c" are table and cell indexes, and "i" is an
// index into the list that the kind implies. "p" is a page id, except in "prefs" references, where
// it is the name of the preference group.
QJsonObject ref(const char* kind, std::initializer_list<std::pair<const char*, int>> ids = {}) {
  QJsonObject object;
  object.insert(QStringLiteral("k"), QLatin1String(kind));
  for (const auto& [key, value] : ids) object.insert(QLatin1String(key), value);
  return object;
}

// A key that is absent or not a whole number gives -1. The index checks refuse it, and for "t" it
// has a meaning of its own: the text of the frame itself, outside its tables.
int idOf(const QJsonObject& object, const char* key) { return object.value(QLatin1String(key)).toInt(-1); }

QJsonValue argument(const wire::Request& request, qsizetype index) {
  // An argument left out reads as null, so optional ones can be tested without counting, and the
  // typed helpers below refuse it with typeMismatch.
  return index < request.arguments.size() ? request.arguments.at(index) : QJsonValue();
}

QString textArgument(const wire::Request& request, qsizetype index) {
  const QJsonValue value = argument(request, index);
  if (!value.isString()) raise(indesignerror::typeMismatch, QStringLiteral("Argument %1 must be a text").arg(index + 1));
  return value.toString();
}

double numberArgument(const wire::Request& request, qsizetype index) {
  const QJsonValue value = argument(request, index);
  if (!value.isDouble()) raise(indesignerror::typeMismatch, QStringLiteral("Argument %1 must be a number").arg(index + 1));
  return value.toDouble();
}

// A four-character enumeration given as its number or as its text.
std::uint32_t enumArgument(const QJsonValue& value) {
  if (value.isDouble()) return std::uint32_t(value.toDouble());
  const QByteArray text = value.toString().toLatin1();
  if (text.size() != 4) raise(indesignerror::typeMismatch, QStringLiteral("Not an enumeration value"));
  // The first character lands in the highest byte: "yes " becomes 0x79657320, the same number a
  // client may send directly. The casts through uint8_t keep characters above 127 from being
  // sign-extended over the other bytes.
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

QJsonArray boundsValue(const Bounds& bounds) { return {bounds[0], bounds[1], bounds[2], bounds[3]}; }

QJsonValue itemOf(const std::vector<QJsonObject>& items, const wire::Request& request) {
  const double index = numberArgument(request, 0);
  // Clients count from 1. With three items, 1 to 3 are accepted and 3 gives items[2], while 0 and
  // 4 raise badIndex. Written as a negated range, the test would refuse NaN as well.
  if (!(index >= 1 && index <= double(items.size()))) {
    raise(indesignerror::badIndex, QStringLiteral("Index %1 out of range").arg(index));
  }
  return items[std::size_t(index) - 1];
}

const QStringList presetNames = {QStringLiteral("[High Quality Print]"), QStringLiteral("[PDF/X-1a:2001]"),
                                 QStringLiteral("[Press Quality]"), QStringLiteral("[Smallest File Size]")};

// Finds the text that a reference points into: the frame's own ranges when "t" is absent or
// negative, else those of one table cell. Null means that the frame, table or cell does not exist,
// and the callers must check for it. The pointer leads into the model itself, so an edit through
// it needs change() first.
std::vector<IdRange>* rangesOf(IdDocumentModel& model, const QJsonObject& ref) {
  IdFrame* frame = model.findFrame(idOf(ref, "f"));
  if (!frame) return nullptr;
  const int table = idOf(ref, "t");
  if (table < 0) return &frame->ranges;
  const int cell = idOf(ref, "c");
  if (std::size_t(table) >= frame->tables.size() || cell < 0 ||
      std::size_t(cell) >= frame->tables[std::size_t(table)].cells.size()) {
    return nullptr;
  }
  return &frame->tables[std::size_t(table)].cells[std::size_t(cell)].ranges;
}

// Pages by the names of a page-range text ("1-3,5"), in document order.
std::vector<std::size_t> pagesInRange(const IdDocumentModel& model, const QString& text) {
  std::vector<std::size_t> pages;
  // With pages named 1 to 5, "1-3,5" gives the indexes 0, 1, 2 and 4. Parts are taken in the order
  // they are written, and a page named in two parts is listed twice.
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList ends = part.trimmed().split(QLatin1Char('-'));
    const auto position = [&](const QString& name) -> std::ptrdiff_t {
      for (std::size_t i = 0; i < model.pages.size(); ++i) {
        // A page is named by its name, or by its section's name followed by it.
        const IdPage& page = model.pages[i];
        // A page named "1" in section "A" answers to "1" and to "A1". Where sections repeat a
        // number, the plain name finds the first such page.
        if (page.name == name.trimmed() || page.section + page.name == name.trimmed()) return std::ptrdiff_t(i);
      }
      raise(indesignerror::failed, QStringLiteral("No page named %1").arg(name));
    };
    // A part without a hyphen has one element, so first and last are the same page. The ends are
    // compared by position and not by number; when the last comes before the first, the loop adds
    // nothing.
    const std::ptrdiff_t first = position(ends.first());
    const std::ptrdiff_t last = position(ends.last());
    for (std::ptrdiff_t i = first; i <= last; ++i) pages.push_back(std::size_t(i));
  }
  return pages;
}

std::uint32_t linkStatus(const IdLink& link) {
  // The order decides: an embedded link is reported as such even when its file is gone, and the
  // size is compared only once the file is known to exist.
  if (link.embedded) return fourCharCode("Lmbd");
  const QFileInfo file(link.path);
  if (!file.isFile()) return fourCharCode("lmis");
  // Only the size tells a changed file: an edit that keeps the length still reads as "lnok". A
  // negative stored size means there is nothing to compare with, so the link passes.
  if (link.size >= 0 && link.size != file.size()) return fourCharCode("lood");
  return fourCharCode("lnok");
}

}  // namespace

// The parameter is moved into options_, and fonts_ is built from options_, so options_ has to be
// declared before fonts_ in the class.
InDesignApplication::InDesignApplication(InDesignOptions options)
    : options_(std::move(options)), fonts_(options_.fontFolders, options_.systemFonts) {}

// Defined here, where OpenDocument is a complete type, because documents_ owns its entries through
// unique_ptr.
InDesignApplication::~InDesignApplication() = default;

// The one place where exceptions become replies. A ServerError keeps its own code; other standard
// exceptions are reported with the general code "failed" and their text, so a bad request does not
// end the server.
wire::Reply InDesignApplication::handle(const wire::Request& request) {
  wire::Reply reply;
  try {
    reply.value = dispatch(request);
  } catch (const ServerError& e) {
    reply.failed = true;
    reply.error = {e.code, e.description, errorSource};
  } catch (const std::exception& e) {
    reply.failed = true;
    reply.error = {indesignerror::failed, QString::fromUtf8(e.what()), errorSource};
  }
  return reply;
}

// Resolves the document id in a reference. A client may still hold references to a document that
// has been closed; those end here with an error. The result is valid until close() removes the
// entry.
InDesignApplication::OpenDocument& InDesignApplication::documentOf(const QJsonObject& ref) {
  const int id = idOf(ref, "d");
  for (const auto& document : documents_) {
    if (document->id == id) return *document;
  }
  raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
}

QJsonValue InDesignApplication::dispatch(const wire::Request& request) {
  const QJsonObject& ref = request.object;
  const QString kind = ref.value(QStringLiteral("k")).toString();
  // A request without an object is meant for the application, which is how a client gets its first
  // reference.
  if (ref.isEmpty() || kind == QLatin1String("app")) return application(request);
  if (kind == QLatin1String("prefs")) return preferences(ref, request);
  if (kind == QLatin1String("preset")) {
    const int index = idOf(ref, "i");
    if (request.member != QLatin1String("0") || index < 0 || index >= presetNames.size()) noMember(request);
    return presetNames[index];
  }
  // Collections are sorted out before documentOf() is called, because the lists of documents and
  // presets belong to no document. A reference with "n" is a collection whatever its kind says, so
  // references to single items must not carry that key.
  if (ref.contains(QStringLiteral("n")) || kind == QLatin1String("docs") || kind == QLatin1String("presets") ||
      kind == QLatin1String("anchored") || kind.endsWith(QLatin1Char('*'))) {
    return collection(ref, request);
  }
  OpenDocument& doc = documentOf(ref);
  if (kind == QLatin1String("doc")) return document(doc, request);
  if (kind == QLatin1String("page") || kind == QLatin1String("section")) return page(doc, ref, request);
  if (kind == QLatin1String("frame") || kind == QLatin1String("table") || kind == QLatin1String("cell") ||
      kind == QLatin1String("layer") || kind == QLatin1String("font")) {
    return frame(doc, ref, request);
  }
  if (kind == QLatin1String("range")) return range(doc, ref, request);
  if (kind == QLatin1String("anchoreditem")) return anchoredItem(doc, ref, request);
  if (kind == QLatin1String("link")) return link(doc, ref, request);
  raise(indesignerror::failed, QStringLiteral("Unknown object"));
}

QJsonValue InDesignApplication::application(const wire::Request& request) {
  const QString& m = request.member;
  // The trailing "*" marks the list of open documents and keeps its kind apart from "doc";
  // dispatch() sends kinds that end in it to collection().
  if (m == QLatin1String("docs")) return ref("docs*");
  if (m == QLatin1String("PFss")) return ref("presets");
  if (m == QLatin1String("fnam")) return options_.fullName;
  if (m == QLatin1String("odoc") && request.access == Access::call) return open(textArgument(request, 0));
  if (m == QLatin1String("UpFn") && request.access == Access::call) {
    fonts_.update();
    return QJsonValue();
  }
  // These groups are not checked further: the reply only names the group, and preferences() stores
  // whatever members are put into it.
  for (const char* preference : {"DFpf", "pjpP", "pTXE", "pScr", "vwpp"}) {
    if (m == QLatin1String(preference)) {
      QJsonObject object = ref("prefs");
      object.insert(QStringLiteral("p"), m);
      return object;
    }
  }
  noMember(request);
}

QJsonValue InDesignApplication::preferences(const QJsonObject& ref, const wire::Request& request) {
  QString key = ref.value(QStringLiteral("p")).toString();
  // Document 3 keeps its view settings under "vwpp#3", the application its own under "vwpp", so
  // neither overwrites the other. documentOf() also refuses the request when the document has been
  // closed.
  if (ref.contains(QStringLiteral("d"))) key += QLatin1Char('#') + QString::number(documentOf(ref).id);
  QHash<QString, QJsonValue>& values = preferences_[key];
  if (request.access == Access::put) {
    if (request.arguments.size() != 1) raise(indesignerror::typeMismatch, QStringLiteral("A property takes one value"));
    values.insert(request.member, request.arguments.first());
    return QJsonValue();
  }
  // Reports the resolution that exportDocument() falls back on, so a client that reads the value,
  // changes it and puts it back ends with the same setting. Other members never set read as null.
  if (request.member == QLatin1String("resolution") && !values.contains(request.member)) return 72;
  return values.value(request.member);
}

// Builds the list anew for each request and then answers the count, an item or a lookup from it.
// The items are references, not copies of the content, so what they show is read from the model
// when the client asks for it.
QJsonValue InDesignApplication::collection(const QJsonObject& ref, const wire::Request& request) {
  const QString kind = ref.value(QStringLiteral("k")).toString();
  std::vector<QJsonObject> items;
  if (kind == QLatin1String("docs*")) {
    for (const auto& document : documents_) items.push_back(::platform::standin::ref("doc", {{"d", document->id}}));
  } else if (kind == QLatin1String("presets")) {
    for (int i = 0; i < presetNames.size(); ++i) items.push_back(::platform::standin::ref("preset", {{"i", i}}));
  } else if (kind == QLatin1String("anchored")) {
    // The item anchored in a range, when it has one.
    if (ref.contains(QStringLiteral("d"))) {
      const std::vector<IdRange>* ranges = rangesOf(documentOf(ref).model, ref);
      const int index = idOf(ref, "i");
      if (ranges && index >= 0 && std::size_t(index) < ranges->size() && !(*ranges)[std::size_t(index)].anchored.isEmpty()) {
        QJsonObject item = ref;
        // The range's reference is reused with another kind: document, frame, table, cell and
        // index stay in it, which is what anchoredItem() needs to find the range again.
        item.insert(QStringLiteral("k"), QStringLiteral("anchoreditem"));
        items.push_back(item);
      }
    }
  } else {
    OpenDocument& doc = documentOf(ref);
    const int d = doc.id;
    const QString of = ref.value(QStringLiteral("n")).toString();
    if (of == QLatin1String("pags")) {
      for (const IdPage& page : doc.model.pages) items.push_back(::platform::standin::ref("page", {{"d", d}, {"p", page.id}}));
    } else if (of == QLatin1String("aPgi")) {
      for (const IdPage& page : doc.model.pages) {
        if (page.id != idOf(ref, "p")) continue;
        for (const IdFrame& frame : page.frames) {
          // The reference names the item's interface: a graphic frame is no text frame.
          items.push_back(::platform::standin::ref(frame.graphic ? "graphic" : "frame", {{"d", d}, {"f", frame.id}}));
        }
      }
    } else if (of == QLatin1String("tsrs")) {
      const std::vector<IdRange>* ranges = rangesOf(doc.model, ref);
      if (!ranges) raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
      for (std::size_t i = 0; i < ranges->size(); ++i) {
        QJsonObject item = ref;
        item.insert(QStringLiteral("k"), QStringLiteral("range"));
        // Without this, dispatch() would take the range for a collection, since it tests for "n"
        // before it looks at the kind "range".
        item.remove(QStringLiteral("n"));
        item.insert(QStringLiteral("i"), int(i));
        items.push_back(item);
      }
    } else if (of == QLatin1String("Tbls") || of == QLatin1String("Cels")) {
      const IdFrame* frame = doc.model.findFrame(idOf(ref, "f"));
      if (!frame) raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
      const int table = idOf(ref, "t");
      // A missing table index is -1, which turns into a huge number as size_t and fails the
      // comparison, so the cell list is then empty and not read out of bounds.
      const std::size_t count = of == QLatin1String("Tbls") ? frame->tables.size()
                                : std::size_t(table) < frame->tables.size() ? frame->tables[std::size_t(table)].cells.size()
                                                                           : 0;
      for (std::size_t i = 0; i < count; ++i) {
        items.push_back(of == QLatin1String("Tbls")
                            ? ::platform::standin::ref("table", {{"d", d}, {"f", frame->id}, {"t", int(i)}})
                            : ::platform::standin::ref("cell", {{"d", d}, {"f", frame->id}, {"t", table}, {"c", int(i)}}));
      }
    } else if (of == QLatin1String("pTxS")) {
      // A range lies in its frame when it starts within the frame's
      // capacity; text pushed beyond it is overset and lies in no frame.
      const IdFrame* frame = doc.model.findFrame(idOf(ref, "f"));
      // With a capacity of 100, a range starting at offset 99 is in the frame and one starting at
      // 100 is not. The client sees the overset case as an empty collection, not as an error.
      if (frame && frame->characterOffset(idOf(ref, "t"), idOf(ref, "c"), idOf(ref, "i")) < frame->capacity) {
        items.push_back(::platform::standin::ref("frame", {{"d", d}, {"f", frame->id}}));
      }
    } else {
      // Fonts are the remaining case: of the lists that document() hands out, pages, links and
      // layers are matched by name and "FnTs" ends up here.
      const char* kindOfItem = of == QLatin1String("lnks")   ? "link"
                               : of == QLatin1String("lyrs") ? "layer"
                                                             : "font";
      const std::size_t count = of == QLatin1String("lnks")   ? doc.model.links.size()
                                : of == QLatin1String("lyrs") ? doc.model.layers.size()
                                                              : doc.model.fonts.size();
      for (std::size_t i = 0; i < count; ++i) items.push_back(::platform::standin::ref(kindOfItem, {{"d", d}, {"i", int(i)}}));
    }
  }
  if (request.member == QLatin1String("cnte")) return double(items.size());
  if (request.member == QLatin1String("0")) return itemOf(items, request);
  if (request.member == QLatin1String("ByID") && request.access == Access::call) {
    const int id = int(numberArgument(request, 0));
    // Only frames and pages can be found by id. In the other lists the items are known by
    // position, and graphic items have a kind of their own that is not matched.
    for (const QJsonObject& item : items) {
      if ((item.value(QStringLiteral("k")) == QLatin1String("frame") && idOf(item, "f") == id) ||
          (item.value(QStringLiteral("k")) == QLatin1String("page") && idOf(item, "p") == id)) {
        return item;
      }
    }
    raise(indesignerror::badIndex, QStringLiteral("No object with id %1").arg(id));
  }
  noMember(request);
}

namespace {

// Refers to a list by its owner's ids and, under "n", the member it was asked for. collection()
// fills the list later, when the client wants its count or an item.
QJsonObject collectionRef(int document, const char* member, std::initializer_list<std::pair<const char*, int>> ids = {}) {
  QJsonObject object = ref("coll", {{"d", document}});
  object.insert(QStringLiteral("n"), QLatin1String(member));
  for (const auto& [key, value] : ids) object.insert(QLatin1String(key), value);
  return object;
}

}  // namespace

QJsonValue InDesignApplication::document(OpenDocument& doc, const wire::Request& request) {
  const QString& m = request.member;
  for (const char* member : {"pags", "lnks", "lyrs", "FnTs"}) {
    if (m == QLatin1String(member)) return collectionRef(doc.id, member);
  }
  if (m == QLatin1String("0")) return QFileInfo(doc.path).fileName();
  if (m == QLatin1String("vwpp")) {
    QJsonObject object = ref("prefs", {{"d", doc.id}});
    object.insert(QStringLiteral("p"), m);
    return object;
  }
  // The members above are answered for any kind of access; the ones below act on the document and
  // must be real calls.
  if (request.access != Access::call) noMember(request);
  if (m == QLatin1String("clos")) {
    const QJsonValue option = argument(request, 0);
    // Only an explicit "yes " saves. An argument left out or null closes the document and drops
    // its changes, and any other enumeration value does the same.
    const bool save = !option.isUndefined() && !option.isNull() && enumArgument(option) == fourCharCode("yes ");
    // The document is destroyed in here, so nothing after this line may use doc.
    close(doc, save, argument(request, 1).toString());
    return QJsonValue();
  }
  if (m == QLatin1String("save")) {
    const QString to = argument(request, 0).toString().isEmpty() ? doc.path : argument(request, 0).toString();
    if (!writeFileAtomically(to, writeInDesignDocument(doc.model))) {
      raise(indesignerror::failed, QStringLiteral("Cannot save %1").arg(to));
    }
    // The path follows only after the write has succeeded: a failed save leaves the document tied
    // to its old file. Later saves without a name go to the new one.
    doc.path = to;
    return QJsonValue();
  }
  if (m == QLatin1String("expt")) {
    exportDocument(doc, request.arguments);
    return QJsonValue();
  }
  if (m == QLatin1String("undo")) {
    if (doc.undo.empty()) raise(indesignerror::failed, QStringLiteral("Nothing to undo"));
    // The newest earlier state replaces the model whole, and the state being left is not kept, so
    // there is no redo. References stay usable as far as their ids and indexes exist in the
    // restored model.
    doc.model = std::move(doc.undo.back());
    doc.undo.pop_back();
    return QJsonValue();
  }
  noMember(request);
}

QJsonValue InDesignApplication::page(OpenDocument& doc, const QJsonObject& ref, const wire::Request& request) {
  const IdPage* found = nullptr;
  for (const IdPage& candidate : doc.model.pages) {
    if (candidate.id == idOf(ref, "p")) found = &candidate;
  }
  if (!found) raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
  const QString& m = request.member;
  // A section has no id of its own here: its reference carries the id of the page it was asked
  // from, and its one member is the section name stored with that page.
  if (ref.value(QStringLiteral("k")) == QLatin1String("section")) {
    if (m == QLatin1String("0")) return found->section;
    noMember(request);
  }
  if (m == QLatin1String("ID  ")) return found->id;
  if (m == QLatin1String("0")) return found->name;
  if (m == QLatin1String("pbnd")) return boundsValue(found->bounds);
  if (m == QLatin1String("SnAd")) return ::platform::standin::ref("section", {{"d", doc.id}, {"p", found->id}});
  if (m == QLatin1String("aPgi")) return collectionRef(doc.id, "aPgi", {{"p", found->id}});
  if (m == QLatin1String("ByID") && request.access == Access::call) {
    const int id = int(numberArgument(request, 0));
    for (const IdFrame& frame : found->frames) {
      if (frame.id == id) return ::platform::standin::ref("frame", {{"d", doc.id}, {"f", id}});
    }
    raise(indesignerror::badIndex, QStringLiteral("No object with id %1").arg(id));
  }
  noMember(request);
}

QJsonValue InDesignApplication::frame(OpenDocument& doc, const QJsonObject& ref, const wire::Request& request) {
  const QString kind = ref.value(QStringLiteral("k")).toString();
  const QString& m = request.member;
  const int index = idOf(ref, "i");
  if (kind == QLatin1String("layer")) {
    if (index < 0 || std::size_t(index) >= doc.model.layers.size()) raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
    IdLayer& layer = doc.model.layers[std::size_t(index)];
    if (m == QLatin1String("0")) return layer.name;
    if (m == QLatin1String("pvis") && request.access == Access::get) return layer.visible;
    if (m == QLatin1String("pvis") && request.access == Access::put) {
      // The layer is looked up by index again after the state is stored, so this edit does not
      // depend on a reference taken earlier.
      doc.change();
      doc.model.layers[std::size_t(index)].visible = argument(request, 0).toBool();
      return QJsonValue();
    }
    noMember(request);
  }
  if (kind == QLatin1String("font")) {
    if (index < 0 || std::size_t(index) >= doc.model.fonts.size()) raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
    const IdFont& font = doc.model.fonts[std::size_t(index)];
    if (m == QLatin1String("0")) return font.name;
    if (m == QLatin1String("fPSN")) return font.postScriptName;
    if (m == QLatin1String("fFam")) return font.family;
    if (m == QLatin1String("stts")) {
      // Status codes are sent as double, which holds any 32-bit number exactly.
      return double(fonts_.isInstalled(font.postScriptName) ? fourCharCode("fsIn") : fourCharCode("fsNA"));
    }
    noMember(request);
  }
  const IdFrame* found = doc.model.findFrame(idOf(ref, "f"));
  if (!found) raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
  if (kind == QLatin1String("table")) {
    if (m == QLatin1String("Cels")) return collectionRef(doc.id, "Cels", {{"f", found->id}, {"t", idOf(ref, "t")}});
    noMember(request);
  }
  if (kind == QLatin1String("cell")) {
    if (m == QLatin1String("tsrs")) {
      return collectionRef(doc.id, "tsrs", {{"f", found->id}, {"t", idOf(ref, "t")}, {"c", idOf(ref, "c")}});
    }
    noMember(request);
  }
  if (m == QLatin1String("ID  ")) return found->id;
  if (m == QLatin1String("vbnd")) return boundsValue(found->bounds);
  if (m == QLatin1String("OVRF")) return found->overflows();
  // The table index -1 is sent on purpose: rangesOf() reads it as the frame's own text, while
  // references from a cell carry real indexes.
  if (m == QLatin1String("tsrs")) return collectionRef(doc.id, "tsrs", {{"f", found->id}, {"t", -1}});
  if (m == QLatin1String("Tbls")) return collectionRef(doc.id, "Tbls", {{"f", found->id}});
  if (m == QLatin1String("pilr")) {
    for (std::size_t i = 0; i < doc.model.layers.size(); ++i) {
      // Frames know their layer by name, references by index. Of two layers with the same name the
      // first is given.
      if (doc.model.layers[i].name == found->layer) return ::platform::standin::ref("layer", {{"d", doc.id}, {"i", int(i)}});
    }
    raise(indesignerror::failed, QStringLiteral("Frame %1 is on no layer").arg(found->id));
  }
  // Finds the first ("ftxf") or last ("ltxf") frame of a text thread. For frames linked 1, 2, 3,
  // asking frame 2 gives 1 or 3; a frame without links gives itself. In a circle of 1 and 2,
  // asking frame 1 for the last gives 2, since 1 has been seen by then.
  if (m == QLatin1String("ftxf") || m == QLatin1String("ltxf")) {
    // Threads are walked with a guard: a document may chain frames in a circle.
    QSet<int> seen{found->id};
    int current = found->id;
    for (bool moved = true; moved;) {
      moved = false;
      if (m == QLatin1String("ltxf")) {
        const IdFrame* here = doc.model.findFrame(current);
        // A next of 0 ends the thread, and so does one that names a frame the document does not
        // have.
        if (here && here->next && !seen.contains(here->next) && doc.model.findFrame(here->next)) {
          current = here->next;
          moved = true;
        }
      } else {
        for (const IdPage& page : doc.model.pages) {
          for (const IdFrame& candidate : page.frames) {
            // Frames store only their successor, so going back means searching for the frame that
            // points here. Once one is found, moved stops further matches: current has changed by
            // then, and the same pass would go on from the new frame.
            if (!moved && candidate.next == current && !seen.contains(candidate.id)) {
              current = candidate.id;
              moved = true;
            }
          }
        }
      }
      seen.insert(current);
    }
    return ::platform::standin::ref("frame", {{"d", doc.id}, {"f", current}});
  }
  noMember(request);
}

QJsonValue InDesignApplication::range(OpenDocument& doc, const QJsonObject& ref, const wire::Request& request) {
  std::vector<IdRange>* ranges = rangesOf(doc.model, ref);
  const int index = idOf(ref, "i");
  // The reference may be older than an undo, so its index is checked against the ranges as they
  // are now.
  if (!ranges || index < 0 || std::size_t(index) >= ranges->size()) {
    raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
  }
  const QString& m = request.member;
  const IdRange& current = (*ranges)[std::size_t(index)];
  if (request.access == Access::get) {
    // A range holds either text or one special character, given as a number. A special of 0 means
    // text, so the client can tell the two apart by the type of the reply.
    if (m == QLatin1String("pcnt")) return current.special ? QJsonValue(current.special) : QJsonValue(current.contents);
    if (m == QLatin1String("ptsz")) return current.pointSize;
    if (m == QLatin1String("phzs")) return current.horizontalScale;
    if (m == QLatin1String("pidx")) {
      int start = 0;
      // The start counts the characters of the ranges before this one, a special character as 1.
      // After "Hello" and one special character, the third range starts at 6.
      for (int i = 0; i < index; ++i) start += (*ranges)[std::size_t(i)].special ? 1 : int((*ranges)[std::size_t(i)].contents.size());
      return start;
    }
    if (m == QLatin1String("pTxS")) {
      return collectionRef(doc.id, "pTxS", {{"f", idOf(ref, "f")}, {"t", idOf(ref, "t")}, {"c", idOf(ref, "c")}, {"i", index}});
    }
    if (m == QLatin1String("aPgi")) {
      // The whole reference is passed on under another kind, so that collection() can look at this
      // same range for an anchored item. The list then has one entry or none.
      QJsonObject anchored = ref;
      anchored.insert(QStringLiteral("k"), QStringLiteral("anchored"));
      return anchored;
    }
    noMember(request);
  }
  if (request.access != Access::put) noMember(request);
  const QJsonValue value = argument(request, 0);
  // The new value is tried on a copy. A value of the wrong type, or a size or scale that is not
  // above 0, raises before change() is called, so neither the model nor the undo list is touched.
  IdRange changed = current;
  if (m == QLatin1String("pcnt") && value.isString()) {
    changed.contents = value.toString();
    // Text and special character exclude each other: setting one clears the other, or a read would
    // return the old special instead of the new text.
    changed.special = 0;
  } else if (m == QLatin1String("pcnt") && value.isDouble()) {
    changed.contents.clear();
    changed.special = value.toInt();
  } else if (m == QLatin1String("ptsz") && value.isDouble() && value.toDouble() > 0) {
    changed.pointSize = value.toDouble();
  } else if (m == QLatin1String("phzs") && value.isDouble() && value.toDouble() > 0) {
    changed.horizontalScale = value.toDouble();
  } else {
    raise(indesignerror::typeMismatch, QStringLiteral("Cannot set '%1' to this value").arg(m));
  }
  doc.change();
  (*rangesOf(doc.model, ref))[std::size_t(index)] = changed;
  return QJsonValue();
}

QJsonValue InDesignApplication::anchoredItem(OpenDocument& doc, const QJsonObject& ref, const wire::Request& request) {
  const std::vector<IdRange>* ranges = rangesOf(doc.model, ref);
  const int index = idOf(ref, "i");
  // The item exists only as long as its range has an anchor, so this is tested again for a
  // reference handed out earlier.
  if (!ranges || index < 0 || std::size_t(index) >= ranges->size() || (*ranges)[std::size_t(index)].anchored.isEmpty()) {
    raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
  }
  if (request.member != QLatin1String("ContentType") || request.access != Access::get) noMember(request);
  const QByteArray code = (*ranges)[std::size_t(index)].anchored.toLatin1();
  return double(std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
                std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3])));
}

QJsonValue InDesignApplication::link(OpenDocument& doc, const QJsonObject& ref, const wire::Request& request) {
  const int index = idOf(ref, "i");
  if (index < 0 || std::size_t(index) >= doc.model.links.size()) {
    raise(indesignerror::failed, QStringLiteral("The object no longer exists"));
  }
  const IdLink& current = doc.model.links[std::size_t(index)];
  const QString& m = request.member;
  if (m == QLatin1String("0")) return current.name;
  if (m == QLatin1String("path")) return current.path;
  if (m == QLatin1String("stts")) return double(linkStatus(current));
  if (request.access != Access::call) noMember(request);
  if (m == QLatin1String("rlnk")) {
    const QString path = textArgument(request, 0);
    const QFileInfo file(path);
    // The file is checked before the state is stored, so a failed relink adds no undo step.
    if (!file.isFile()) raise(indesignerror::failed, QStringLiteral("Cannot relink to %1: no such file").arg(path));
    doc.change();
    IdLink& changed = doc.model.links[std::size_t(index)];
    changed.path = path;
    // The size is recorded with the path: without it, linkStatus() would compare the new file with
    // the old one's size and could call it out of date.
    changed.size = file.size();
    return QJsonValue();
  }
  if (m == QLatin1String("updt")) {
    const QFileInfo file(current.path);
    if (!file.isFile()) raise(indesignerror::failed, QStringLiteral("Cannot update the missing link %1").arg(current.name));
    doc.change();
    // Updating means accepting the file as it is now: once the stored size matches again, the
    // status of a link that is not embedded goes from "lood" back to "lnok".
    doc.model.links[std::size_t(index)].size = file.size();
    return QJsonValue();
  }
  noMember(request);
}

QJsonValue InDesignApplication::open(const QString& path) {
  // The faults are taken before the path is looked at, so they also strike when the document is
  // already open or does not exist. A delay can be combined with the server fault: the wait comes
  // first.
  const InDesignOpenFaults faults = takeOpenFaults(options_.faultsFile);
  if (faults.crash) std::abort();
  if (faults.hang) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (faults.slowMs) std::this_thread::sleep_for(std::chrono::milliseconds(faults.slowMs));
  if (faults.serverFault) raise(indesignerror::serverFault, QStringLiteral("The server threw an exception."));
  const QString absolute = QFileInfo(path).absoluteFilePath();
  for (const auto& document : documents_) {
    // Opening the same absolute path again gives the document already held, with its unsaved
    // changes. Both references then share one model, and one close ends both.
    if (document->path == absolute) return ref("doc", {{"d", document->id}});
  }
  QFile file(absolute);
  if (!file.open(QIODevice::ReadOnly)) {
    raise(indesignerror::failed, QStringLiteral("Cannot open the document %1: %2").arg(absolute, file.errorString()));
  }
  // Checked before readAll(), so an oversized file is refused without being loaded into memory.
  if (file.size() > maxDocumentBytes) raise(indesignerror::failed, QStringLiteral("The document %1 is too large").arg(absolute));
  auto document = std::make_unique<OpenDocument>();
  try {
    document->model = readInDesignDocument(file.readAll());
  } catch (const DocumentFormatError& e) {
    raise(indesignerror::failed,
          QStringLiteral("Cannot open the document %1: %2").arg(absolute, QString::fromUtf8(e.what())));
  }
  // From here on the open can no longer be refused for its format, so a rejected document never
  // takes this memory.
  if (faults.growMb) document->grown.emplace(std::size_t(faults.growMb) * 1024 * 1024);
  // Ids count upwards and are not given out again after a close, so an old reference does not lead
  // to a document opened later.
  document->id = nextDocumentId_++;
  document->path = absolute;
  documents_.push_back(std::move(document));
  return ref("doc", {{"d", documents_.back()->id}});
}

void InDesignApplication::close(OpenDocument& doc, bool save, const QString& savingIn) {
  if (save) {
    const QString to = savingIn.isEmpty() ? doc.path : savingIn;
    // A failed save raises before anything is removed: the document stays open with its changes,
    // and the client can try another path.
    if (!writeFileAtomically(to, writeInDesignDocument(doc.model))) {
      raise(indesignerror::failed, QStringLiteral("Cannot save %1").arg(to));
    }
  }
  preferences_.remove(QStringLiteral("vwpp#") + QString::number(doc.id));
  // This destroys the object that doc refers to, which is why it comes last, after the id has been
  // used for the view settings.
  std::erase_if(documents_, [&](const auto& document) { return document.get() == &doc; });
}

void InDesignApplication::exportDocument(OpenDocument& doc, const QJsonArray& arguments) {
  wire::Request request;
  // The argument helpers work on a request, so the bare list is wrapped in one. Index 0 is the
  // format, 1 the target path and 3 the preset.
  request.arguments = arguments;
  const std::uint32_t format = enumArgument(argument(request, 0));
  const QString to = textArgument(request, 1);
  const QJsonValue preset = argument(request, 3);
  // The preset name is only checked for existence; it is not passed on to the export.
  if (preset.isString() && !presetNames.contains(preset.toString())) {
    raise(indesignerror::failed, QStringLiteral("The PDF export preset %1 does not exist").arg(preset.toString()));
  }
  // Settles the empty document for both formats, so the JPEG branch can take page 0 without a
  // check.
  if (doc.model.pages.empty()) raise(indesignerror::failed, QStringLiteral("The document has no pages"));
  try {
    if (format == fourCharCode("t_PD")) {
      const QJsonValue range = preferences_.value(QStringLiteral("DFpf")).value(QStringLiteral("pcty"));
      std::vector<std::size_t> pages;
      // Only a text is read as a page range. With the preference unset, or set to a number, the
      // whole document is exported.
      if (range.isString()) {
        pages = pagesInRange(doc.model, range.toString());
      } else {
        for (std::size_t i = 0; i < doc.model.pages.size(); ++i) pages.push_back(i);
      }
      exportPdf(doc.model, pages, to);
    } else if (format == fourCharCode("JPG ")) {
      const QHash<QString, QJsonValue> jpeg = preferences_.value(QStringLiteral("pjpP"));
      const double resolution = jpeg.value(QStringLiteral("resolution"), 72).toDouble();
      std::size_t page = 0;
      // The page name in "jpPN" counts only when "jpRA" is the number for "jpRR"; otherwise the
      // first page is exported, even if a page name is still set from an earlier export.
      if (jpeg.value(QStringLiteral("jpRA")).isDouble() &&
          std::uint32_t(jpeg.value(QStringLiteral("jpRA")).toDouble()) == fourCharCode("jpRR")) {
        // One page is exported, the first of the range. An empty range text names no page, so
        // at(0) throws std::out_of_range, which is turned into "No page to export" below.
        page = pagesInRange(doc.model, jpeg.value(QStringLiteral("jpPN")).toString()).at(0);
      }
      exportJpeg(doc.model, page, resolution, to);
    } else {
      raise(indesignerror::failed, QStringLiteral("Unknown export format"));
    }
  } catch (const std::out_of_range&) {
    raise(indesignerror::failed, QStringLiteral("No page to export"));
  }
}

}  // namespace platform::standin
