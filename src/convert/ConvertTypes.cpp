#include "convert/ConvertTypes.h"

#include "actions/AConvert.h"

namespace {

// Types 13, 17 and 18 belong to the InDesign, Photoshop and PitStop workers.
constexpr ConvertTypeEntry convertTypes[convertTypeCount] = {
    {"PDF", createPdf},        // 0 Create PDF
    {"PDF", distillPS},        // 1 Acrobat Distiller
    {"", externalProgram},     // 2 External program
    {"", renderPdf},           // 3 Render
    {"PDF", splitToPdf},       // 4 Split PDF
    {"JPG", compareImage},     // 5 Compare image
    {"XML", createXml},        // 6 Create XML
    {"EPS", insertEpsPreview},  // 7 Insert preview in EPSF
    {"PDF", correctCMYKEquivalance},  // 8 Correct CMYK equivalence
    {"PDF", acrobatSaveAs},    // 9 Acrobat save as
    {"PDF", mergePdfs},        // 10 Merge PDFs
    {"ZIP", zipFile},          // 11 ZIP files or folders
    {"PDF", watermarkPdf},     // 12 Insert watermark in PDF
    {"PDF", nullptr},          // 13 Create PDF from InDesign document
    {"PDF", compareEarlierVersion},  // 14 Compare earlier version
    {"", renderSWF},           // 15 Render SWF (flash movie)
    {"", executeScript},       // 16 Execute Script
    {"", nullptr},             // 17 Execute Photoshop Action
    {"PDF", nullptr},          // 18 Pitstop Preflight
    {"PDF", encryptPdf},       // 19 Encrypt PDF
};

constexpr const char* renderOutputExtensions[] = {"pdf", "jpg", "png", "tif", "bmp", "gif"};

}  // namespace

const ConvertTypeEntry* convertTypeEntry(ConvertType type) {
  if (!isConvertType(int(type))) return nullptr;
  return &convertTypes[int(type)];
}

QString convertOutputExtension(const actions::AConvert& action) {
  const ConvertTypeEntry* entry = convertTypeEntry(action.conversion());
  if (entry && entry->outputExtension[0] != '\0') return QString::fromLatin1(entry->outputExtension);
  if (action.conversion() == ConvertType::externalProgram) return action.newExtension;
  const int renderTo = action.renderOutput();
  if (renderTo < 0 || renderTo >= int(std::size(renderOutputExtensions))) return {};
  return QString::fromLatin1(renderOutputExtensions[renderTo]);
}
