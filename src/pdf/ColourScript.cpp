/*
 * Sorts a document's colour spaces into one ColourClass and, when separations turn up, embeds a
 * script that converts colours to CMYK once a viewer runs it. colourClass walks the pages'
 * resources down through forms, patterns and shadings and keeps the highest class met.
 * addColorConvertScript runs the whole sequence: open, classify, then insert the script and write
 * the output. Exceptions caught in the two middle steps are turned into the errors of
 * errorFromQpdf and errorFromStd, after the warnings were passed on.
 */
#include "pdf/ColourScript.h"

#include "pdf/PdfWriter.h"
#include "pdf/QpdfDocument.h"

#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include <set>
#include <vector>

namespace pdf {
namespace {

bool isRgbOrGrey(QPDFObjectHandle space) {
  if (space.isName()) {
    const auto name = space.getName();
    return name == "/DeviceRGB" || name == "/DeviceGray" || name == "/RGB" || name == "/G";
  }
  if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) return false;
  const std::string family = space.getArrayItem(0).getName();
  if (family == "/CalRGB" || family == "/CalGray") return true;
  // An ICC profile is judged by its component count alone: /N 1 or 3 passes here, while /N 4 is
  // left to baseOf.
  if (family == "/ICCBased" && space.getArrayNItems() > 1 && space.getArrayItem(1).isStream()) {
    auto n = space.getArrayItem(1).getDict().getKey("/N");
    return n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3);
  }
  return false;
}

// The space a colour space falls back on or indexes into; null when it has none.
QPDFObjectHandle baseOf(QPDFObjectHandle space) {
  if (!space.isArray() || space.getArrayNItems() < 2 || !space.getArrayItem(0).isName()) return {};
  const std::string family = space.getArrayItem(0).getName();
  if (family == "/Indexed" || family == "/I" || family == "/Pattern") return space.getArrayItem(1);
  if (family == "/DeviceN" && space.getArrayNItems() > 2) return space.getArrayItem(2);
  // The file's own /Alternate goes first. Without one only /N 4 yields a base, so a four-component
  // profile is judged as /DeviceCMYK and ends up convertible.
  if (family == "/ICCBased" && space.getArrayItem(1).isStream()) {
    auto alternate = space.getArrayItem(1).getDict().getKey("/Alternate");
    if (!alternate.isNull()) return alternate;
    auto n = space.getArrayItem(1).getDict().getKey("/N");
    if (n.isInteger() && n.getIntValue() == 4) return QPDFObjectHandle::newName("/DeviceCMYK");
  }
  return {};
}

// Looks one level down at most: /Indexed over /DeviceRGB gives nothingToConvert, over /DeviceCMYK
// convertible, and over a /Separation array also convertible, since the separation test sees only
// the outermost family.
ColourClass classOf(QPDFObjectHandle space) {
  if (isRgbOrGrey(space)) return ColourClass::nothingToConvert;
  if (space.isArray() && space.getArrayNItems() >= 2 && space.getArrayItem(0).isName() &&
      space.getArrayItem(0).getName() == "/Separation") {
    auto name = space.getArrayItem(1);
    // /All and /None name no single ink, so they don't count as separations, whatever their
    // alternate space is.
    const bool allOrNone = name.isName() && (name.getName() == "/All" || name.getName() == "/None");
    return allOrNone ? ColourClass::nothingToConvert : ColourClass::separations;
  }
  auto base = baseOf(space);
  if (base.isNull() || isRgbOrGrey(base)) return ColourClass::nothingToConvert;
  return ColourClass::convertible;
}

// A value that is no dictionary, such as the null of an absent key, gives an empty list, so
// callers can loop over optional entries untested.
std::vector<QPDFObjectHandle> valuesOf(QPDFObjectHandle dictionary) {
  std::vector<QPDFObjectHandle> values;
  if (!dictionary.isDictionary()) return values;
  for (auto& [key, value] : dictionary.getDictAsMap()) values.push_back(value);
  return values;
}

// Walks resource dictionaries and what they refer to, each object once.
class ColourSpaceWalk {
 public:
  ColourClass result = ColourClass::nothingToConvert;

  void resources(QPDFObjectHandle dictionary) {
    if (!dictionary.isDictionary() || !firstVisit(dictionary)) return;
    for (auto& space : valuesOf(dictionary.getKey("/ColorSpace"))) colourSpace(space);
    for (auto& xobject : valuesOf(dictionary.getKey("/XObject"))) xObject(xobject);
    for (auto& pattern : valuesOf(dictionary.getKey("/Pattern"))) patternOrShading(pattern);
    for (auto& shading : valuesOf(dictionary.getKey("/Shading"))) patternOrShading(shading);
  }

 private:
  std::set<QPDFObjGen> visited_;

  // A direct object has no number to remember, so it is visited each time. A cycle, such as a form
  // listing itself in its own resources, must pass through an indirect object and ends there.
  bool firstVisit(QPDFObjectHandle object) {
    return !object.isIndirect() || visited_.insert(object.getObjGen()).second;
  }
  void colourSpace(QPDFObjectHandle space) {
    const ColourClass found = classOf(space);
    // The result only rises, so the order of the enumerators matters: separations must stay the
    // highest for colourClass to stop early at it.
    if (found > result) result = found;
  }
  void xObject(QPDFObjectHandle xobject) {
    if (!xobject.isStream() || !firstVisit(xobject)) return;
    auto dictionary = xobject.getDict();
    auto subtype = dictionary.getKey("/Subtype");
    if (subtype.isNameAndEquals("/Image")) {
      if (dictionary.hasKey("/ColorSpace")) colourSpace(dictionary.getKey("/ColorSpace"));
    } else if (subtype.isNameAndEquals("/Form")) {
      resources(dictionary.getKey("/Resources"));
    }
  }
  void patternOrShading(QPDFObjectHandle object) {
    if (!firstVisit(object)) return;
    auto dictionary = object.isStream() ? object.getDict() : object;
    if (!dictionary.isDictionary()) return;
    if (dictionary.hasKey("/ColorSpace")) colourSpace(dictionary.getKey("/ColorSpace"));
    // A shading pattern keeps its colour space one level down in /Shading, a tiling pattern in its
    // own /Resources.
    auto shading = dictionary.getKey("/Shading");
    if (shading.isDictionary() || shading.isStream()) patternOrShading(shading);
    resources(dictionary.getKey("/Resources"));
  }
};

}  // namespace

ColourClass colourClass(const PdfDocument& document) {
  auto& impl = document.impl();
  ColourSpaceWalk walk;
  try {
    for (auto& page : impl.pages) {
      // Resources may be inherited from the page tree; false tells qpdf not to copy a shared
      // dictionary, so classifying leaves it as it is.
      walk.resources(page.getAttribute("/Resources", false));
      if (walk.result == ColourClass::separations) break;
    }
  } catch (const QPDFExc& e) {
    impl.passWarnings();
    throw errorFromQpdf(e, QStringLiteral("colour spaces"));
  } catch (const std::exception& e) {
    // QPDFExc is itself a std::exception, so this broader handler has to come second.
    impl.passWarnings();
    throw errorFromStd(e, QStringLiteral("colour spaces"));
  }
  impl.passWarnings();
  return walk.result;
}

// Creates /Names and its /JavaScript tree only where they are missing, so other entries stay. An
// entry already stored under the same name is replaced.
void addDocumentJavaScript(PdfDocument& document, const QString& name, const QByteArray& script) {
  auto& impl = document.impl();
  try {
    auto root = impl.qpdf.getRoot();
    auto names = root.getKey("/Names");
    if (!names.isDictionary()) {
      names = impl.qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
      root.replaceKey("/Names", names);
    }
    auto tree = names.getKey("/JavaScript");
    if (!tree.isDictionary()) {
      tree = QPDFNameTreeObjectHelper::newEmpty(impl.qpdf).getObjectHandle();
      names.replaceKey("/JavaScript", tree);
    }
    auto action = QPDFObjectHandle::newDictionary();
    action.replaceKey("/S", QPDFObjectHandle::newName("/JavaScript"));
    // The bytes go in without any text conversion, so the script must be ASCII or already encoded
    // as a PDF text string.
    action.replaceKey("/JS", QPDFObjectHandle::newString(script.toStdString()));
    QPDFNameTreeObjectHelper(tree, impl.qpdf).insert(name.toStdString(), impl.qpdf.makeIndirectObject(action));
  } catch (const QPDFExc& e) {
    impl.passWarnings();
    throw errorFromQpdf(e, QStringLiteral("document JavaScript"));
  } catch (const std::exception& e) {
    impl.passWarnings();
    throw errorFromStd(e, QStringLiteral("document JavaScript"));
  }
  impl.passWarnings();
}

// The space types are OR-ed flags, so a match on either is enough. colorConvertPage counts pages
// from 0, so the call covers the first page.
QByteArray colourConvertScript() {
  return "var jsObj=this;\n"
         "var toCMYK = jsObj.getColorConvertAction();\n"
         "toCMYK.matchAttributesAny = -1;\n"
         "toCMYK.matchSpaceTypeAny = toCMYK.constants.spaceFlags.SeparationSpace | "
         "toCMYK.constants.spaceFlags.CalibratedSpace;\n"
         "toCMYK.matchIntent = toCMYK.constants.renderingIntents.Any;\n"
         "toCMYK.convertProfile = \"Photoshop 5 Default CMYK\";\n"
         "toCMYK.convertIntent = toCMYK.constants.renderingIntents.Document;\n"
         "toCMYK.embed = true;\n"
         "toCMYK.preserveBlack = false;\n"
         "toCMYK.useBlackPointCompensation = true;\n"
         "toCMYK.action = toCMYK.constants.actions.Convert;\n"
         "jsObj.colorConvertPage(0,[toCMYK],[]);\n"
         "toCMYK=null;\n";
}

// With an empty output the document is only classified. Nothing is written for the other classes
// either, so a caller must check the returned number before expecting a file.
int addColorConvertScript(const QString& input, const QString& output, WarningSink warnings) {
  auto document = PdfDocument::open(input, warnings);
  const ColourClass found = colourClass(document);
  if (found == ColourClass::separations && !output.isEmpty()) {
    addDocumentJavaScript(document, QStringLiteral("startrun"), colourConvertScript());
    writeDocument(document, output, {}, warnings);
  }
  return int(found);
}

}  // namespace pdf
