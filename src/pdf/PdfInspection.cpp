#include "pdf/PdfInspection.h"

#include "pdf/QpdfDocument.h"

#include <set>
#include <unordered_set>
#include <vector>

namespace pdf {
namespace {

// Nested forms deeper than this are not followed (a hostile file could nest
// them without end; real files stay far below).
constexpr int maxFormDepth = 32;

QString nameText(QPDFObjectHandle object) {
  const std::string name = object.getName();
  return QString::fromStdString(name.size() > 1 ? name.substr(1) : name);
}

QPDFObjectHandle descriptorOf(QPDFObjectHandle font) {
  if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (!descendants.isArray() || descendants.getArrayNItems() < 1) return QPDFObjectHandle::newNull();
    font = descendants.getArrayItem(0);
    if (!font.isDictionary()) return QPDFObjectHandle::newNull();
  }
  return font.getKey("/FontDescriptor");
}

bool isEmbedded(QPDFObjectHandle font) {
  // A Type 3 font's glyphs are procedures inside the file.
  if (font.getKey("/Subtype").isNameAndEquals("/Type3")) return true;
  QPDFObjectHandle descriptor = descriptorOf(font);
  if (!descriptor.isDictionary()) return false;
  for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
    if (descriptor.getKey(key).isStream()) return true;
  }
  return false;
}

// The family of a colour space and whether it has three RGB components.
std::pair<QString, bool> colourSpaceOf(QPDFObjectHandle space, int depth = 0) {
  if (space.isName()) {
    const QString name = nameText(space);
    return {name, name == QLatin1String("DeviceRGB") || name == QLatin1String("CalRGB")};
  }
  if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) return {QString(), false};
  const QString family = nameText(space.getArrayItem(0));
  if (family == QLatin1String("CalRGB")) return {family, true};
  if (family == QLatin1String("ICCBased") && space.getArrayNItems() > 1 && space.getArrayItem(1).isStream()) {
    QPDFObjectHandle profile = space.getArrayItem(1).getDict();
    QPDFObjectHandle components = profile.getKey("/N");
    return {family, components.isInteger() && components.getIntValue() == 3};
  }
  if (family == QLatin1String("Indexed") && space.getArrayNItems() > 1 && depth == 0) {
    return {family, colourSpaceOf(space.getArrayItem(1), depth + 1).second};
  }
  return {family, false};
}

class ResourceWalk {
 public:
  explicit ResourceWalk(PdfResourceUse& use) : use_(use) {}

  void walk(QPDFObjectHandle resources, int page, int depth) {
    if (!resources.isDictionary() || depth > maxFormDepth || !firstDictionaryVisit(resources)) return;
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (fonts.isDictionary() && firstDictionaryVisit(fonts)) {
      for (auto [key, font] : fonts.ditems()) {
        if (!font.isDictionary() || !firstVisit(font)) continue;
        QPDFObjectHandle baseFont = font.getKey("/BaseFont");
        const QString name = baseFont.isName() ? nameText(baseFont) : QString::fromStdString(key.substr(1));
        use_.fonts.push_back({page, name, isEmbedded(font)});
      }
    }
    QPDFObjectHandle objects = resources.getKey("/XObject");
    if (!objects.isDictionary() || !firstDictionaryVisit(objects)) return;
    for (auto [key, object] : objects.ditems()) {
      if (!object.isStream() || !firstVisit(object)) continue;
      QPDFObjectHandle dict = object.getDict();
      if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
        const auto [family, rgb] = colourSpaceOf(dict.getKey("/ColorSpace"));
        use_.images.push_back({page, QString::fromStdString(key.substr(1)), family, rgb});
      } else if (dict.getKey("/Subtype").isNameAndEquals("/Form")) {
        walk(dict.getKey("/Resources"), page, depth + 1);
      }
    }
  }

 private:
  // Direct fonts and images have no identity: they are looked at once per
  // visit of the dictionary that holds them.
  bool firstVisit(QPDFObjectHandle object) {
    return !object.isIndirect() || seen_.insert(object.getObjGen()).second;
  }

  // Pages share resource dictionaries, also direct ones (inherited from
  // the page tree): each is walked once, or every page would list again
  // what the first one found (pages times fonts).
  bool firstDictionaryVisit(QPDFObjectHandle dictionary) {
    if (dictionary.isIndirect()) return seen_.insert(dictionary.getObjGen()).second;
    if (!seenDirect_.insert(dictionary.getObjectPtr()).second) return false;
    heldDirect_.push_back(dictionary);  // its address stays its own while the walk lasts
    return true;
  }

  PdfResourceUse& use_;
  std::set<QPDFObjGen> seen_;
  std::unordered_set<const QPDFObject*> seenDirect_;
  std::vector<QPDFObjectHandle> heldDirect_;
};

}  // namespace

PdfResourceUse inspectResources(const PdfDocument& document) {
  PdfResourceUse use;
  PdfDocument::Impl& impl = document.impl();
  try {
    ResourceWalk walk(use);
    for (int page = 1; page <= int(impl.pages.size()); ++page) {
      walk.walk(impl.page(page).getAttribute("/Resources", false), page, 0);
    }
  } catch (const QPDFExc& e) {
    impl.passWarnings();
    throw errorFromQpdf(e, QStringLiteral("resources"));
  } catch (const PdfError&) {
    throw;
  } catch (const std::exception& e) {
    impl.passWarnings();
    throw errorFromStd(e, QStringLiteral("resources"));
  }
  impl.passWarnings();
  return use;
}

}  // namespace pdf
