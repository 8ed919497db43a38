/*
 * Reads a page of an open InDesign document into an XML string, and exports a page as a JPEG that
 * can be turned. For the XML, toXML walks the page items, textFrameToXML builds one box per
 * visible text frame, and textStylesToXML fills it with the text ranges of the frame or of its
 * table cells. The boxes are sorted by area before they are joined. Along the way the document
 * object is kept up to date with the step in progress and the last result code, which error
 * reports use later, so new calls to InDesign should set lastDispatch first.
 */
#include "indesign/InDesignExtraction.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/image/ImageDecoders.h"
#include "convert/image/JpegEncoder.h"
#include "indesign/CInDesign.h"
#include "indesign/CInDesignDoc.h"
#include "indesign/InDesignExportFile.h"
#include "model/xml/XmlText.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace indesign;

namespace idextraction {

const QLatin1String schemaInstance("http://www.w3.org/2001/XMLSchema-instance");

// Two decimals with a point whatever the locale, so 12.345678 becomes "12.35".
QString decimal(double value) { return QString::number(value, 'f', 2); }

// A text box of the page with its area, written when the frame was read.
struct TextBox {
  double area = 0;
  QString xml;
};

// The name's and the warnings' characters as attribute text (tab and line
// ends as character references; other control characters, which XML cannot
// hold, dropped).
QString attributeText(const QString& text) { return xmlAttributeValue(text); }

// True when an item anchored in the range is not text (a picture): such a
// range is left out. A content type that cannot be read counts as text.
bool holdsNonText(CInDesignDoc& document, const IdRange& range, int frameId, const QString& parent, int rangeNumber,
                  int rangeCount) {
  // The collections of InDesign count from 1, here and in the loops below.
  const IdCollection<IdObject> items = range.anchoredItems();
  const int count = items.count();
  for (int t = 1; t <= count; ++t) {
    document.lastDispatch =
        platform::formatText("CInDesignDoc::textStylesToXML()_2 %i %s textStyles->Item[i] %i/%i items->Item[t] %i/%i",
                             frameId, parent, rangeNumber, rangeCount, t, count);
    try {
      // A failure concerns this one item: its code is kept in lastResult and the loop goes on to
      // the next. A reply that is not a number counts as text too.
      const QJsonValue type = items.item(t).getByName(QStringLiteral("ContentType"));
      document.lastResult = 0;
      if (type.isDouble() && type.toDouble() != textContentType) return true;
    } catch (const InDesignError& e) {
      document.lastResult = e.code();
    }
  }
  return false;
}

// Appends one text element per range to `xml`. The id is the range's position in the collection,
// counted before pictures are left out, so with a picture in the second of three ranges the ids
// are 1 and 3. Renumbering them would break the link to the ranges in InDesign. `parent` is empty
// for text directly in a frame.
void textStylesToXML(CInDesignDoc& document, const IdCollection<IdRange>& ranges, int frameId, const QString& parent,
                     QString& xml) {
  const int count = ranges.count();
  for (int i = 1; i <= count; ++i) {
    document.lastDispatch = platform::formatText("CInDesignDoc::textStylesToXML()_1 %i %s textStyles->Item[%i/%i]  ",
                                                 frameId, parent, i, count);
    const IdRange range = ranges.item(i);
    if (holdsNonText(document, range, frameId, parent, i, count)) continue;
    const QJsonValue contents = range.contents();
    const double pointSize = range.pointSize();
    const int index = range.index();
    xml += QStringLiteral("<text id=\"%1\" index=\"%2\" fontsize=\"%3\" ")
               .arg(QString::number(i), QString::number(index), decimal(pointSize));
    if (!parent.isEmpty()) xml += QStringLiteral("parent=\"%1\" ").arg(parent);
    if (contents.isString()) {
      const QString text = contents.toString();
      // A range of exactly one space at normal width is written as an empty text; with another
      // horizontal scale the space is kept. The scale is asked for just in the lone-space case,
      // which saves a call for other ranges.
      const bool loneSpace = text == QLatin1String(" ") && range.horizontalScale() == 1.0;
      xml += QStringLiteral("text=\"%1\"").arg(loneSpace ? QString() : xmlEscapeCopy(text, true));
    } else if (contents.isDouble()) {
      // InDesign gives a special character as a number instead of a string, and that number is
      // passed on. Contents of another kind leave the element without either attribute.
      xml += QStringLiteral("specialcharacter=\"%1\"").arg(QString::number(contents.toInt()));
    }
    xml += QStringLiteral("/>");
  }
}

// The frame's box; nothing when its layer is hidden.
std::optional<TextBox> textFrameToXML(CInDesignDoc& document, const IdTextFrame& frame, const IdBounds& page) {
  // Tested first, so a hidden frame costs no further calls and leaves currentFrameId and
  // lastDispatch as they were.
  if (!frame.layer().visible()) return std::nullopt;
  const IdBounds bounds = frame.visibleBounds();  // top, left, bottom, right
  const int id = frame.id();
  document.currentFrameId = id;
  document.lastDispatch = platform::formatText("CInDesignDoc::textFrameToXML() %i ", id);
  // Bounds of 10, 230, 60, 330 give a width of 330 - 230 = 100, a height of 60 - 10 = 50 and an
  // area of 5000, the sort key in toXML.
  const double width = bounds[3] - bounds[1];
  const double height = bounds[2] - bounds[0];
  TextBox box{width * height, {}};
  // The position is taken relative to the page's own top left corner: on a page whose left edge is
  // at 210, a frame with its left edge at 230 gets x="20.00".
  box.xml = QStringLiteral("<textbox id=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\"")
                .arg(QString::number(id), decimal(bounds[1] - page[1]), decimal(bounds[0] - page[0]), decimal(width),
                     decimal(height));
  // In a chain of linked frames the first and last frame are named by id; a frame that is itself
  // the start or the end omits that attribute, so a single frame has neither.
  const int startId = frame.startTextFrame().id();
  if (startId != id) box.xml += QStringLiteral(" startboxid=\"%1\"").arg(startId);
  const int endId = frame.endTextFrame().id();
  if (endId != id) box.xml += QStringLiteral(" endboxid=\"%1\"").arg(endId);
  box.xml += QLatin1Char('>');
  const IdCollection<IdTable> tables = frame.tables();
  const int tableCount = tables.count();
  if (tableCount > 0) {
    // Only the cells' texts: the frame's text around its tables is not written.
    for (int t = 1; t <= tableCount; ++t) {
      document.lastDispatch =
          platform::formatText("CInDesignDoc::textFrameToXML() %i Table tables->Item[%i/%i]  ", id, t, tableCount);
      const IdTable table = tables.item(t);
      document.lastDispatch = platform::formatText("CInDesignDoc::textFrameToXML() %i Table table->Cells ", id);
      const IdCollection<IdCell> cells = table.cells();
      const int cellCount = cells.count();
      for (int c = 1; c <= cellCount; ++c) {
        document.lastDispatch =
            platform::formatText("CInDesignDoc::textFrameToXML() %i Table tables->Item[%i/%i] Cells->Item[%i/%i] ", id,
                                 t, tableCount, c, cellCount);
        // Range ids begin at 1 again in each cell, so the parent tells them apart: the fifth cell
        // of the second table gives "t:2_c:5". The ids and positions must stay in step with the
        // loops.
        textStylesToXML(document, cells.item(c).textStyleRanges(), id, QStringLiteral("t:%1_c:%2").arg(t).arg(c),
                        box.xml);
      }
    }
  } else {
    textStylesToXML(document, frame.textStyleRanges(), id, QString(), box.xml);
  }
  box.xml += QStringLiteral("</textbox>");
  return box;
}

// JPEG's lossless turns of the original become a turn of the decoded
// picture, encoded again; its pixels come from the program's picture budget.
QByteArray rotatedJpeg(const QByteArray& jpeg, int rotation, image::PixelBudget* budget) {
  image::DecodeOptions options;
  options.budget = budget;
  const image::DecodeResult decoded = image::decodeJpeg(jpeg, options);
  // A picture decoded at reduced size is refused as well, since turning it would deliver fewer
  // pixels than the original holds.
  if (!decoded.image || decoded.image->reduced()) throwW("Error while rotation jpeg %s", decoded.error);
  const image::ArgbBitmap& source = decoded.image->pixels;
  const int w = source.width();
  const int h = source.height();
  image::RgbBitmap target;
  // Quarter turns swap width with height and the horizontal with the vertical resolution; a half
  // turn keeps both. The caller must have limited `rotation` to 90, 180 or 270, because the
  // formulas below treat any other value as 270.
  const bool quarter = rotation != 180;
  target.width = quarter ? h : w;
  target.height = quarter ? w : h;
  target.xDpi = quarter ? decoded.image->yDpi : decoded.image->xDpi;
  target.yDpi = quarter ? decoded.image->xDpi : decoded.image->yDpi;
  target.pixels.resize(std::size_t(target.width) * target.height * 3);
  // Each target pixel looks up its source pixel. With a source 3 wide and 2 high turned by 90, the
  // target is 2 wide and 3 high and its top left pixel comes from (0, 1), the source's bottom
  // left. Turned by 270 it comes from (2, 0), the top right.
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; ++x) {
      // Clockwise turns, as the encoder's transformations.
      const int sx = rotation == 90 ? y : rotation == 180 ? w - 1 - x : w - 1 - y;
      const int sy = rotation == 90 ? h - 1 - x : rotation == 180 ? h - 1 - y : x;
      const std::uint8_t* bgra = source.pixel(sx, sy);
      std::uint8_t* rgb = &target.pixels[(std::size_t(y) * target.width + x) * 3];
      // The source stores blue first and the target red first, so the outer two channels change
      // places; alpha is dropped.
      rgb[0] = bgra[2];
      rgb[1] = bgra[1];
      rgb[2] = bgra[0];
    }
  }
  QString error;
  QByteArray encoded = image::encodeJpeg(target, 90, &error);
  if (encoded.isEmpty()) throwW("Error while rotation jpeg %s", error);
  return encoded;
}

}  // namespace idextraction

// The markup is built in document order as one string, so each opening tag here needs its closing
// tag at the end. itemAlias must be set by the caller beforehand, as it is read from the document
// and not passed in.
QString toXML(CInDesignDoc& document, int pageNumber, const ImportDocumentScope& scope) {
  const std::uint64_t started = platform::tickCount();
  document.lastDispatch = platform::formatText("CInDesignDoc::toXML() page %i ", pageNumber);
  document.lastUse = started;
  // The codes and the alias come from file names: escaped, so that no name
  // can break the document.
  QString xml =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorvane_Import xmlns=\"%1\" xmlns:xsi=\"%2\">")
          .arg(idextraction::attributeText(scope.importNamespace), idextraction::schemaInstance);
  xml += QStringLiteral(
             "<project_groups><project_group id=\"%1\"><projects><project vandrel_identity_id=\"%2\">"
             "<items><item item_alias=\"%3\">")
             .arg(QString::number(scope.projectGroupId), idextraction::attributeText(scope.projectCode),
                  idextraction::attributeText(document.itemAlias));
  const IdPage page = document.document().pages().item(pageNumber);
  // The section name is put directly before the page name: "A-" and "3" give name="A-3". `num` is
  // the position in the document and can differ from both name and id.
  xml += QStringLiteral("<page num=\"%1\" id=\"%2\" name=\"%3\">")
             .arg(QString::number(pageNumber), QString::number(page.id()),
                  idextraction::attributeText(page.sectionName() + page.name()));
  const IdBounds pageBounds = page.bounds();

  // The boxes are collected before any is written, because their order depends on all the areas.
  std::vector<idextraction::TextBox> boxes;
  const IdCollection<IdTextFrame> items = page.allPageItems();
  const int count = items.count();
  for (int i = 1; i <= count; ++i) {
    document.lastDispatch =
        platform::formatText("CInDesignDoc::toXML() %i pageItems->Item[i] %i/%i", pageNumber, i, count);
    const IdTextFrame item = items.item(i);
    // Items are fetched as text frames before their kind is known, so this test must come before
    // the frame calls in textFrameToXML.
    if (!item.isTextFrame()) continue;
    if (std::optional<idextraction::TextBox> box = idextraction::textFrameToXML(document, item, pageBounds))
      boxes.push_back(std::move(*box));
  }
  // Largest first; boxes of equal area keep the page's order.
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const idextraction::TextBox& a, const idextraction::TextBox& b) { return a.area > b.area; });
  for (const idextraction::TextBox& box : boxes) xml += box.xml;

  // Warnings gathered on the document travel as an item property, which is present with empty data
  // when there are none.
  xml +=
      QStringLiteral("</page><item_properties><item_property item_property_id=\"1200\" data=\"%1\"/></item_properties>")
          .arg(idextraction::attributeText(document.warnings));
  xml += QStringLiteral("</item></items></project></projects></project_group></project_groups></Quorvane_Import>");
  debugLog("CInDesignDoc::toXML %s page %i took %lu ms", document.path, pageNumber,
           static_cast<unsigned long>(platform::tickCount() - started));
  return xml;
}

void savePreviews(CInDesignDoc& document, const QString& jpegPath, double resolution, int rotation) {
  const std::uint64_t started = platform::tickCount();
  if (document.pages.empty()) throwW("No page to preview in %s", document.path);
  const IdApplication& application = document.owner.application();
  const IdPreferences preferences = application.jpegExportPreferences();
  document.lastDispatch = QStringLiteral("CInDesignDoc::savePreviews preferences");
  // The export call takes no page argument; the page comes from these application-wide
  // preferences, so they must be set before exportAside runs.
  preferences.setCode("jpRA", idcode::jpegRange);
  preferences.set("jpPN", document.pages.front().pageName);
  try {
    // A refused resolution does not stop the preview: the export goes on with the resolution
    // InDesign already has.
    preferences.putByName(QStringLiteral("resolution"), resolution);
    document.lastResult = 0;
  } catch (const InDesignError& e) {
    document.lastResult = e.code();
  }

  const qsizetype dot = jpegPath.lastIndexOf(QLatin1Char('.'));
  // A turned preview is exported under a name of its own first: "p.jpg" becomes "p_org.jpg", and a
  // path without a dot gets "_org" at its end. Without rotation the export goes straight to
  // `jpegPath`.
  const QString original = rotation == 0 ? jpegPath
                           : dot < 0     ? jpegPath + QStringLiteral("_org")
                                         : jpegPath.left(dot) + QStringLiteral("_org") + jpegPath.mid(dot);
  document.lastDispatch = QStringLiteral("CInDesignDoc::savePreviews export");
  const IdCollection<IdPreset> presets = application.pdfExportPresets();
  // Without presets the name stays empty, since item(1) of an empty collection would have nothing
  // to return.
  const QString firstPreset = presets.count() > 0 ? presets.item(1).name() : QString();
  exportAside(document, idcode::formatJpeg, firstPreset, original, "\xFF\xD8\xFF", "JPEG");

  if (rotation != 0) {
    if (rotation != 90 && rotation != 180 && rotation != 270)
      throwW("Illegal value of rotation parameter %i", rotation);
    QFile in(original);
    if (!in.open(QIODevice::ReadOnly)) throwW("Could not open %s", original);
    const QByteArray turned = idextraction::rotatedJpeg(in.readAll(), rotation, document.owner.environment().pixelBudget.get());
    in.close();
    // A failed write does not throw; it is added to errorText, so a caller has to look there as
    // well as catch exceptions.
    if (!platform::writeDelivery(jpegPath, turned)) {
      document.errorText += QStringLiteral("Error while rotation jpeg: cannot write %1").arg(jpegPath);
    }
    QFile::remove(original);
  }
  debugLog("CInDesignDoc::savePreviews %s took %lu", jpegPath,
           static_cast<unsigned long>(platform::tickCount() - started));
}
