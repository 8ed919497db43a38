#include "standins/InDesignDocument.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::standin {

namespace {

// The characters of the first `count` ranges (all by default).
int rangesLength(const std::vector<IdRange>& ranges, std::size_t count = SIZE_MAX) {
  // A special range counts as one character whatever its contents hold; others count their UTF-16
  // units. With ranges "abc", a special one and "de", the total is 3 + 1 + 2 = 6, and a count of 2
  // gives 4. A count beyond the end simply covers all the ranges.
  int length = 0;
  for (std::size_t i = 0; i < ranges.size() && i < count; ++i) {
    length += ranges[i].special ? 1 : int(ranges[i].contents.size());
  }
  return length;
}

// Throws, so callers need no return after it, and it unwinds out of nested forEachChild callbacks
// too. The line number is where the reader stands now, so call it before reading further.
[[noreturn]] void fail(const QXmlStreamReader& reader, const QString& what) {
  throw DocumentFormatError(
      QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(what).toStdString());
}

// A missing attribute gives the fallback unless it is required, but one that is present and
// malformed or too large for an int always fails rather than falling back.
int intAttribute(const QXmlStreamReader& reader, const char* name, int fallback, bool required = false) {
  const QStringView text = reader.attributes().value(QLatin1String(name));
  if (text.isNull()) {
    if (required) fail(reader, QStringLiteral("attribute %1 missing").arg(QLatin1String(name)));
    return fallback;
  }
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok) fail(reader, QStringLiteral("attribute %1 is not a number").arg(QLatin1String(name)));
  return value;
}

double numberAttribute(const QXmlStreamReader& reader, const char* name, double fallback) {
  const QStringView text = reader.attributes().value(QLatin1String(name));
  if (text.isNull()) return fallback;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) fail(reader, QStringLiteral("attribute %1 is not a number").arg(QLatin1String(name)));
  return value;
}

Bounds boundsAttribute(const QXmlStreamReader& reader) {
  // Runs of spaces count as one separator. A missing attribute becomes an empty string with zero
  // parts, so bounds are in effect mandatory.
  const QStringList parts = reader.attributes().value(QLatin1String("bounds")).toString().split(
      QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() != 4) fail(reader, QStringLiteral("bounds need four numbers"));
  Bounds bounds{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    bounds[std::size_t(i)] = parts[i].toDouble(&ok);
    if (!ok || !std::isfinite(bounds[std::size_t(i)])) fail(reader, QStringLiteral("bounds need four numbers"));
  }
  return bounds;
}

QString text(const QXmlStreamReader& reader, const char* name) {
  return reader.attributes().value(QLatin1String(name)).toString();
}

IdRange readRange(QXmlStreamReader& reader) {
  IdRange range;
  // These fallbacks must match the values that writeRange leaves out.
  range.pointSize = numberAttribute(reader, "size", 12);
  range.horizontalScale = numberAttribute(reader, "scale", 100);
  range.special = intAttribute(reader, "special", 0);
  range.anchored = text(reader, "anchored");
  if (!range.anchored.isEmpty() && range.anchored.toLatin1().size() != 4) fail(reader, QStringLiteral("bad anchored type"));
  // This moves the reader to the range's end tag, so all attributes have to be read before it. A
  // nested element doesn't throw here: it sets the reader's error, which stops the enclosing loops
  // and is reported by readInDesignDocument.
  range.contents = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
  return range;
}

// Calls `child` for each child element of the current one; skips text.
template <class Child>
void forEachChild(QXmlStreamReader& reader, Child child) {
  while (reader.readNextStartElement()) child(reader.name());
}

// Cells form one flat list in file order, with no rows or columns; a cell's place in that list is
// the cell number characterOffset takes.
IdTable readTable(QXmlStreamReader& reader) {
  IdTable table;
  forEachChild(reader, [&](QStringView name) {
    if (name != QLatin1String("cell")) fail(reader, QStringLiteral("a table holds only cells"));
    IdCell cell;
    forEachChild(reader, [&](QStringView inner) {
      if (inner != QLatin1String("range")) fail(reader, QStringLiteral("a cell holds only ranges"));
      cell.ranges.push_back(readRange(reader));
    });
    table.cells.push_back(std::move(cell));
  });
  return table;
}

IdFrame readFrame(QXmlStreamReader& reader) {
  IdFrame frame;
  frame.id = intAttribute(reader, "id", 0, true);
  frame.bounds = boundsAttribute(reader);
  frame.layer = text(reader, "layer");
  frame.capacity = intAttribute(reader, "capacity", 0);
  frame.next = intAttribute(reader, "next", 0);
  frame.graphic = intAttribute(reader, "graphic", 0) != 0;
  // Ids start at 1, which leaves 0 free to mean that no next frame is given.
  if (frame.id <= 0 || frame.capacity < 0 || frame.next < 0) fail(reader, QStringLiteral("bad frame numbers"));
  forEachChild(reader, [&](QStringView name) {
    if (name == QLatin1String("range")) {
      // Ranges and tables go into separate lists, so their relative order in the file is not kept:
      // the frame's own text counts as coming before its tables.
      frame.ranges.push_back(readRange(reader));
    } else if (name == QLatin1String("table")) {
      frame.tables.push_back(readTable(reader));
    } else {
      fail(reader, QStringLiteral("unknown element %1 in a frame").arg(name));
    }
  });
  return frame;
}

IdPage readPage(QXmlStreamReader& reader) {
  IdPage page;
  page.id = intAttribute(reader, "id", 0, true);
  page.name = text(reader, "name");
  page.section = text(reader, "section");
  page.bounds = boundsAttribute(reader);
  forEachChild(reader, [&](QStringView name) {
    if (name != QLatin1String("frame")) fail(reader, QStringLiteral("unknown element %1 in a page").arg(name));
    page.frames.push_back(readFrame(reader));
  });
  return page;
}

// The kinds of element may come in any order, though order within each kind is kept. A layer
// without a visible attribute is visible.
void readBody(QXmlStreamReader& reader, IdDocumentModel& document) {
  forEachChild(reader, [&](QStringView name) {
    if (name == QLatin1String("layer")) {
      document.layers.push_back({text(reader, "name"), intAttribute(reader, "visible", 1) != 0});
      // Moves past the end tag of the layer. Otherwise the next readNextStartElement would meet
      // that end tag, return false and end the loop before the remaining elements.
      reader.skipCurrentElement();
    } else if (name == QLatin1String("font")) {
      document.fonts.push_back({text(reader, "postscript"), text(reader, "name"), text(reader, "family")});
      reader.skipCurrentElement();
    } else if (name == QLatin1String("link")) {
      // A size of -1 means that none was given; since negative sizes in the file are refused
      // below, it can't come from the input.
      IdLink link{text(reader, "name"), text(reader, "path"), -1, intAttribute(reader, "embedded", 0) != 0};
      const QStringView size = reader.attributes().value(QLatin1String("size"));
      if (!size.isNull()) {
        bool ok = false;
        link.size = size.toLongLong(&ok);
        if (!ok || link.size < 0) fail(reader, QStringLiteral("bad link size"));
      }
      document.links.push_back(std::move(link));
      reader.skipCurrentElement();
    } else if (name == QLatin1String("page")) {
      document.pages.push_back(readPage(reader));
    } else {
      fail(reader, QStringLiteral("unknown element %1").arg(name));
    }
  });
}

// Page ids and frame ids are separate sets, so a page and a frame may share a number. Frame ids
// must be unique across all pages, because findFrame looks them up without a page and returns the
// first match.
void checkIds(const IdDocumentModel& document) {
  QSet<int> pages;
  QSet<int> frames;
  for (const IdPage& page : document.pages) {
    if (pages.contains(page.id)) throw DocumentFormatError("duplicate page id");
    pages.insert(page.id);
    for (const IdFrame& frame : page.frames) {
      if (frames.contains(frame.id)) throw DocumentFormatError("duplicate frame id");
      frames.insert(frame.id);
    }
  }
}

void writeRange(QXmlStreamWriter& writer, const IdRange& range) {
  writer.writeStartElement(QStringLiteral("range"));
  // Defaults are omitted: a range of size 10.5 and scale 100 gets a size attribute but no scale,
  // and readRange restores the 100.
  if (range.pointSize != 12) writer.writeAttribute(QStringLiteral("size"), QString::number(range.pointSize));
  if (range.horizontalScale != 100) {
    writer.writeAttribute(QStringLiteral("scale"), QString::number(range.horizontalScale));
  }
  if (range.special) writer.writeAttribute(QStringLiteral("special"), QString::number(range.special));
  if (!range.anchored.isEmpty()) writer.writeAttribute(QStringLiteral("anchored"), range.anchored);
  writer.writeCharacters(range.contents);
  writer.writeEndElement();
}

QString boundsText(const Bounds& bounds) {
  return QStringLiteral("%1 %2 %3 %4").arg(bounds[0]).arg(bounds[1]).arg(bounds[2]).arg(bounds[3]);
}

}  // namespace

int IdFrame::characterCount() const {
  int length = rangesLength(ranges);
  for (const IdTable& table : tables) {
    for (const IdCell& cell : table.cells) length += rangesLength(cell.ranges);
  }
  return length;
}

// Counts the characters before a range, in the order own text, then tables cell by cell. A
// negative table means the frame's own ranges. With 10 characters of own text and cells of 4 and 6
// in table 0, (0, 1, 0) gives 10 + 4 + 0 = 14.
int IdFrame::characterOffset(int table, int cell, int index) const {
  // A negative index counts as 0, since the cast would otherwise turn it into a huge count that
  // takes in every range.
  const std::size_t before = std::size_t(std::max(index, 0));
  if (table < 0) return rangesLength(ranges, before);
  int offset = rangesLength(ranges);
  for (int t = 0; t < int(tables.size()); ++t) {
    for (int c = 0; c < int(tables[std::size_t(t)].cells.size()); ++c) {
      const std::vector<IdRange>& cellRanges = tables[std::size_t(t)].cells[std::size_t(c)].ranges;
      if (t == table && c == cell) return offset + rangesLength(cellRanges, before);
      offset += rangesLength(cellRanges);
    }
  }
  // Reached when no such cell exists; the offset then equals characterCount().
  return offset;
}

// The page is set only on success, so a caller's pointer stays untouched when the id is unknown.
// Both pointers lead into this model and must not outlive it.
const IdFrame* IdDocumentModel::findFrame(int id, const IdPage** page) const {
  for (const IdPage& candidate : pages) {
    for (const IdFrame& frame : candidate.frames) {
      if (frame.id != id) continue;
      if (page) *page = &candidate;
      return &frame;
    }
  }
  return nullptr;
}

IdFrame* IdDocumentModel::findFrame(int id) {
  // The cast to const picks the other overload; without it this function would call itself
  // forever.
  return const_cast<IdFrame*>(static_cast<const IdDocumentModel*>(this)->findFrame(id));
}

IdDocumentModel readInDesignDocument(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  IdDocumentModel document;
  if (!reader.readNextStartElement() || reader.name() != QLatin1String("indesign-document")) {
    throw DocumentFormatError("not an InDesign document of this program");
  }
  // A missing version reads as 0 and is refused like any other than 1.
  if (intAttribute(reader, "version", 0) != 1) fail(reader, QStringLiteral("unknown version"));
  readBody(reader, document);
  // Malformed or truncated XML makes the loops stop just as a normal end does, so without this
  // check a partly read document would pass as complete.
  if (reader.hasError()) {
    throw DocumentFormatError(
        QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString()).toStdString());
  }
  checkIds(document);
  return document;
}

QByteArray writeInDesignDocument(const IdDocumentModel& document) {
  QByteArray out;
  QXmlStreamWriter writer(&out);
  // The added line breaks and indents fall between elements, where forEachChild skips text.
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  writer.writeStartElement(QStringLiteral("indesign-document"));
  writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
  for (const IdLayer& layer : document.layers) {
    // The attributes that follow attach to this element only until the next one is started, so
    // they must come directly after it.
    writer.writeEmptyElement(QStringLiteral("layer"));
    writer.writeAttribute(QStringLiteral("name"), layer.name);
    writer.writeAttribute(QStringLiteral("visible"), layer.visible ? QStringLiteral("1") : QStringLiteral("0"));
  }
  for (const IdFont& font : document.fonts) {
    writer.writeEmptyElement(QStringLiteral("font"));
    writer.writeAttribute(QStringLiteral("postscript"), font.postScriptName);
    writer.writeAttribute(QStringLiteral("name"), font.name);
    writer.writeAttribute(QStringLiteral("family"), font.family);
  }
  for (const IdLink& link : document.links) {
    writer.writeEmptyElement(QStringLiteral("link"));
    writer.writeAttribute(QStringLiteral("name"), link.name);
    writer.writeAttribute(QStringLiteral("path"), link.path);
    // A size of 0 is a real value and is written; only an unknown one is left out, and it reads
    // back as -1.
    if (link.size >= 0) writer.writeAttribute(QStringLiteral("size"), QString::number(link.size));
    if (link.embedded) writer.writeAttribute(QStringLiteral("embedded"), QStringLiteral("1"));
  }
  for (const IdPage& page : document.pages) {
    writer.writeStartElement(QStringLiteral("page"));
    writer.writeAttribute(QStringLiteral("id"), QString::number(page.id));
    writer.writeAttribute(QStringLiteral("name"), page.name);
    writer.writeAttribute(QStringLiteral("section"), page.section);
    writer.writeAttribute(QStringLiteral("bounds"), boundsText(page.bounds));
    for (const IdFrame& frame : page.frames) {
      writer.writeStartElement(QStringLiteral("frame"));
      writer.writeAttribute(QStringLiteral("id"), QString::number(frame.id));
      writer.writeAttribute(QStringLiteral("bounds"), boundsText(frame.bounds));
      writer.writeAttribute(QStringLiteral("layer"), frame.layer);
      writer.writeAttribute(QStringLiteral("capacity"), QString::number(frame.capacity));
      if (frame.next) writer.writeAttribute(QStringLiteral("next"), QString::number(frame.next));
      if (frame.graphic) writer.writeAttribute(QStringLiteral("graphic"), QStringLiteral("1"));
      for (const IdRange& range : frame.ranges) writeRange(writer, range);
      for (const IdTable& table : frame.tables) {
        writer.writeStartElement(QStringLiteral("table"));
        for (const IdCell& cell : table.cells) {
          writer.writeStartElement(QStringLiteral("cell"));
          for (const IdRange& range : cell.ranges) writeRange(writer, range);
          writer.writeEndElement();
        }
        writer.writeEndElement();
      }
      writer.writeEndElement();
    }
    writer.writeEndElement();
  }
  writer.writeEndElement();
  writer.writeEndDocument();
  return out;
}

}  // namespace platform::standin
