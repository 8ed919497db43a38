/*
 * Walks a document from its pages through page items and text frames down to text style ranges,
 * and records each step and the time taken in one string that becomes the log file. The helpers
 * append to that string as they go, so whatever was gathered before an error is still written.
 * Errors of single lookups are logged where they happen and the walk goes on; other InDesign
 * errors end the walk and reach the entry function, which has the worker recover and then closes
 * the document.
 */
#include "indesign/InDesignTestLog.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "indesign/CInDesign.h"
#include "indesign/InDesignExtraction.h"
#include "model/xml/XmlText.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

#include <array>

using namespace indesign;

namespace idtestlog {

// DISP_E_MEMBERNOTFOUND: the object has no such member.
constexpr std::uint32_t memberNotFound = 0x80020003u;

// The variant types the item-by-id call is tried with (two repeated, as the
// original's list).
constexpr std::array<unsigned short, 25> probeTypes{1,  2,  3,  4,  5,  7,  8,  8,  9,  10, 11, 13, 15,
                                                    16, 17, 18, 19, 20, 21, 22, 23, 24, 24, 25, 26};

// The id as a value of variant type `type` on the wire: the numeric types
// as a number, a string as text, a Boolean as true, the empty, null and
// void types as nothing, the object types as an empty object.
QJsonValue idAs(unsigned short type, int id) {
  // For id 7, type 3 sends the number 7, type 8 the text "7" and type 11 true. Types that share a
  // form send the same argument and differ only in the log line.
  switch (type) {
    case 1:
    case 24:
      return QJsonValue();
    case 8:
      return QString::number(id);
    case 11:
      return true;
    case 9:
    case 13:
      return QJsonObject();
    default:
      return id;
  }
}

// The id the returned reference names (the original printed the object's address).
int referencedId(const QJsonValue& value) {
  // A value that is not an object converts to an empty one, so it ends in the 0 below. The first
  // of the three keys that is present decides.
  const QJsonObject object = value.toObject();
  for (const char* key : {"f", "p", "d"}) {
    if (object.contains(QLatin1String(key))) return object.value(QLatin1String(key)).toInt();
  }
  return 0;
}

// Whole seconds, because the division is between integers: 1999 ms is logged as 1.
QString seconds(std::uint64_t startedMs) { return QString::number((platform::tickCount() - startedMs) / 1000); }

QString errorText(const InDesignError& e) {
  return platform::formatText("%x error %s %s %s", e.code(), e.description(), e.source(), hresultText(e.code()));
}

// Bounds are ordered top, left, bottom, right, and the position is taken relative to the page's
// top left corner. A box of 30, 50, 80, 200 on a page starting at 10, 20 gives x 30, y 20, width
// 150 and height 50.
QString boxText(const IdBounds& box, const IdBounds& page) {
  return platform::formatText(" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"", box[1] - page[1],
                              box[0] - page[0], box[3] - box[1], box[2] - box[0]);
}

// The item-by-id call of `collection` tried with every probe type.
void probe(const IdObject& collection, int id, QString& log) {
  // This code is only printed in the log lines; the call below goes by the member's name.
  const std::uint32_t dispid = fourCharCode("ByID");
  for (const unsigned short type : probeTypes) {
    try {
      // The try block sits inside the loop so that a refused type is logged and the remaining
      // types still get their turn.
      const QJsonValue found = collection.call("ByID", {idAs(type, id)});
      log += platform::formatText("\ndispatch arg OK %hu dispid %x, ret %x", type, dispid, referencedId(found));
    } catch (const InDesignError& e) {
      log += platform::formatText("\ndispatch arg %hu %s %i err %x dispid %x", type, e.description(), id, e.code(),
                                  dispid);
    }
  }
}

// Logs each range's anchored items first and then its text. The frame's box is repeated for each
// range, since a range has no box of its own here.
void logRanges(const IdCollection<IdRange>& ranges, const IdBounds& frame, const IdBounds& page, QString& log) {
  const int count = ranges.count();
  // Collections are counted from 1, so the last item is the one numbered `count`.
  for (int i = 1; i <= count; ++i) {
    const IdRange range = ranges.item(i);
    const IdCollection<IdObject> items = range.anchoredItems();
    const int itemCount = items.count();
    log += platform::formatText("Textframe style %i/%i has %i subitems", i, count, itemCount) + boxText(frame, page);
    // Cleared by an anchored item whose content type is a number other than the text type. An item
    // without a content type, or one whose type cannot be read, does not clear it, so the range's
    // text is still logged.
    bool kept = true;
    for (int t = 1; t <= itemCount; ++t) {
      log += platform::formatText("\n substyle %i/%i", t, itemCount) + QStringLiteral(" contenttype");
      try {
        const QJsonValue type = items.item(t).getByName(QStringLiteral("ContentType"));
        log += platform::formatText("=%lu", static_cast<unsigned long>(type.toDouble()));
        if (type.isDouble() && type.toDouble() != textContentType) kept = false;
      } catch (const InDesignError& e) {
        // An object that lacks the member is told apart from a real failure, which is logged with
        // its code.
        log += e.code() == memberNotFound ? QStringLiteral(" no contenttype")
                                          : platform::formatText("=could not get contenttype %x", e.code());
      }
    }
    if (!kept) continue;
    const QJsonValue contents = range.contents();
    // The logged id is the range's position within the frame, not an id held by InDesign.
    log +=
        platform::formatText("\ntext id=\"%i\" index=\"%i\" fontsize=\"%.2f\" ", i, range.index(), range.pointSize());
    if (contents.isString()) {
      // Contents come back either as text, which is escaped because it stands inside quotes, or as
      // a number that stands for a single special character.
      log += QStringLiteral("text=\"%1\"").arg(xmlEscapeCopy(contents.toString(), true));
    } else if (contents.isDouble()) {
      log += QStringLiteral("specialcharacter=\"%1\"").arg(contents.toInt());
    } else {
      // The variant type of what came back: 0 (empty) for nothing, 9 for an object.
      log += platform::formatText(" unknown type %i", contents.isObject() ? 9 : 0);
    }
    log += QLatin1Char('\n');
  }
}

// Logs one page, checking the lookup by id for the page and for each text frame on it. The page's
// types are probed in any case, a frame's only after its lookup failed.
void logPage(const IdCollection<IdPage>& pages, int number, QString& log) {
  const IdPage page = pages.item(number);
  const IdCollection<IdTextFrame> items = page.allPageItems();
  const int itemCount = items.count();
  const int pageId = page.id();
  log += platform::formatText("Page %i has %i pageitems", number, itemCount);
  log += platform::formatText(" page id %i", pageId);
  log += platform::formatText(" name %s %s", xmlAttributeValue(page.sectionName()), xmlAttributeValue(page.name()));
  probe(pages, pageId, log);
  try {
    // The result is dropped on purpose: the call is made only to see whether it throws.
    pages.itemById(pageId);
  } catch (const InDesignError& e) {
    log += QStringLiteral("\nIndesign error, page ItemByID : ") + errorText(e);
    probe(pages, pageId, log);
  }
  const IdBounds pageBounds = page.bounds();
  for (int i = 1; i <= itemCount; ++i) {
    log += platform::formatText("\nProceesing pageitem %i/%i", i, itemCount);
    const IdTextFrame frame = items.item(i);
    // Page items of other kinds are passed over before their id or text is asked for, leaving only
    // the progress line in the log.
    if (!frame.isTextFrame()) continue;
    const int id = frame.id();
    log += QStringLiteral(" item is a textframe") + platform::formatText(" id %i", id);
    try {
      items.itemById(id);
    } catch (const InDesignError& e) {
      log += QStringLiteral("\nTextFrame ItemByID Indesign error : ") + errorText(e);
      probe(items, id, log);
    }
    // The page's own position and size, as the original wrote them here.
    log += platform::formatText(" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"", pageBounds[1], pageBounds[0],
                                pageBounds[3] - pageBounds[1], pageBounds[2] - pageBounds[0]);
    // The start and end frames are logged only when they differ from this one, so a frame that is
    // both the first and the last of its text gets neither attribute.
    const int startId = frame.startTextFrame().id();
    if (startId != id) log += platform::formatText(" startboxid=\"%i\"", startId);
    const int endId = frame.endTextFrame().id();
    if (endId != id) log += platform::formatText(" endboxid=\"%i\"", endId);
    log += QStringLiteral(" Extracting ");
    const IdCollection<IdRange> ranges = frame.textStyleRanges();
    log += platform::formatText(" %i texts\n", ranges.count());
    // The ranges get the frame's own visible bounds, unlike the line above, which carries the
    // page's.
    logRanges(ranges, frame.visibleBounds(), pageBounds, log);
  }
  log += QLatin1Char('\n');
}

}  // namespace idtestlog

bool extractIndesignTest(CInDesign& worker, const QString& documentPath, const QString& logPath) {
  QString log = platform::formatText("Input indesign file : %s\nLogfile %s\n", documentPath, logPath);
  log += QStringLiteral("Initializing indesign\n");
  // Declared outside the try block so that a document opened before a later failure can still be
  // closed.
  std::optional<IdDocument> document;
  try {
    std::uint64_t started = platform::tickCount();
    worker.CreateInstance();
    log += QStringLiteral("Initializing took %1 seconds\n").arg(idtestlog::seconds(started));
    log += QStringLiteral("Opening document\n");
    started = platform::tickCount();
    document = worker.application().open(documentPath, false);
    log += platform::formatText("Opening %s took %s seconds\n", documentPath, idtestlog::seconds(started));
    const IdCollection<IdPage> pages = document->pages();
    const int pageCount = pages.count();
    log += platform::formatText("Document has %i pages\n", pageCount);
    for (int i = 1; i <= pageCount; ++i) idtestlog::logPage(pages, i, log);
  } catch (const InDesignError& e) {
    log += QStringLiteral("\nIndesign error : ") + idtestlog::errorText(e);
    // The error text is put into the log before the worker recovers from the error.
    worker.recoverFrom(e);
  } catch (const CWException& e) {
    log += QStringLiteral("Error : ") + e.message();
  }
  // Empty when the open itself failed, in which case there is nothing to close. An error while
  // closing goes to the worker's recovery but is not added to the log.
  if (document) {
    try {
      document->close(idcode::no, {}, {}, false);
    } catch (const InDesignError& e) {
      worker.recoverFrom(e);
    }
  }
  // The result tells only whether the log was written; a run that ended in an InDesign error still
  // returns true, with the error in the log.
  if (!platform::writeDelivery(logPath, log.toUtf8())) {
    writelog("Could not open logfile %s", logPath);
    return false;
  }
  return true;
}
