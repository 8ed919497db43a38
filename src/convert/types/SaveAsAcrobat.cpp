// The body of the Acrobat save-as convert type (ConvertTypes.h) and the
// look-up of Acrobat's settings key for a conversion.
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/PdfTools.h"
#include "convert/types/SaveAsEngines.h"
#include "convert/types/StandinRunner.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "pdf/PdfDocument.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "standins/AcrobatSaveAsRegistry.h"
#include "standins/StandinFaults.h"

#include <QDir>

#include <algorithm>
#include <iterator>

namespace {

using platform::standin::RegistryKey;

struct SaveAsType {
  const char* conversionId;  // null: the document itself (PDF)
  const char* extension;
};

// `acrobatSaveAsTypes`: the action's row; rows from 9 on depend on the resolution.
constexpr SaveAsType acrobatSaveAsTypes[] = {
    {"com.adobe.acrobat.eps", "eps"},
    {"com.adobe.acrobat.html-3-20", "html"},
    {"com.adobe.acrobat.html-4-01-css-1-00", "html"},
    {"com.adobe.acrobat.xml-1-00", "xml"},
    {"com.adobe.acrobat.ps", "ps"},
    {"com.adobe.acrobat.rtf", "rtf"},
    {"com.adobe.acrobat.accesstext", "txt"},
    {"com.adobe.acrobat.plain-text", "txt"},
    {"com.adobe.acrobat.doc", "doc"},
    {"com.adobe.acrobat.jpeg", "jpg"},
    {"com.adobe.acrobat.jp2k", "jp2"},
    {"com.adobe.acrobat.png", "png"},
    {"com.adobe.acrobat.tiff", "tif"},
    {nullptr, "pdf"},
};
constexpr int firstResolutionType = 9;

const QString resolutionValue = QStringLiteral("iResolution");

// The settings key of a conversion (empty id: the first version key).
RegistryKey openAcrobatKey(platform::IniProfile* registry, const QString& conversionId) {
  if (!registry) throwW("Could not open registry key to Adobe Acrobat");
  const RegistryKey root(*registry, QLatin1String(platform::standin::acrobatRootKey));
  if (!root.exists()) throwW("Could not open registry key to Adobe Acrobat");
  for (const QString& version : root.subkeys()) {
    const RegistryKey versionKey = root.subkey(version.left(200));
    if (conversionId.isEmpty()) return versionKey;
    const RegistryKey handlers = versionKey.subkey(QStringLiteral("AVConversionFromPDF\\cSettings"));
    if (!handlers.exists()) {
      debugLog("CConvert::openAcrobatKey Error opening acrobat registry key");
      continue;
    }
    for (const QString& name : handlers.subkeys()) {
      const RegistryKey handler = handlers.subkey(name);
      const std::optional<QString> id = handler.value(QStringLiteral("sHandlerUniqueID"));
      if (!id || id->left(200).compare(conversionId, Qt::CaseInsensitive) != 0) continue;
      const RegistryKey settings = handler.subkey(QStringLiteral("cSettings"));
      if (settings.exists()) return settings;
      debugLog("CConvert::openAcrobatKey Error opening acrobat registry key 2");
    }
  }
  // Linux mapping: no help viewer in service mode; the text says where to look.
  throwW("Error opening Adobe Acrobat registry key: please look in help file");
}

// Width or height in pixels of a length in points at `dpi`.
unsigned pixels(unsigned long dpi, std::int16_t points) {
  return unsigned(std::max(0.0, double(dpi) * double(points) * 0.0138888889));
}

// What Acrobat saved into `folder` goes to the destination (one file, or
// one per page of an image format).
void deliverSaved(const ConvertJob& job, const QString& folder, const QString& outputName) {
  const QStringList saved = QDir(folder).entryList(QDir::Files, QDir::Name);
  if (saved.isEmpty()) throwFail("Acrobat did not save %s", outputName);
  for (const QString& name : saved) moveToDestination(job, platform::joinPath(folder, name), name);
}

// An automation failure from the page on: the Acrobat objects are dropped;
// the file's first one retries it, a later one fails it.
[[noreturn]] void acrobatCrashed(ConvertJob& job, const platform::standin::AutomationError& error) {
  const QString message = QString::fromUtf8(error.what());
  if (job.engines.handleAcrobatCrash(message, "acrobatSaveAs", job.file)) throwW("Exception : %s", message);
  throwFail("Exception : %s", message);
}

}  // namespace

void acrobatSaveAs(ConvertJob& job) {
  File& file = job.file;
  const actions::AConvert& action = job.action;
  const auto& saveAs = action.typeSettings<actions::AcrobatSaveAsSettings>();
  debugLog("AConvert::acrobatSaveAs %s%s %x", file.folder, file.name, traceAddress(&file));
  const int row = saveAs.type;
  if (row < 0 || row >= int(std::size(acrobatSaveAsTypes))) throwFail("Unknown Acrobat save as type %i", row);
  const SaveAsType& type = acrobatSaveAsTypes[row];
  const QString conversionId = type.conversionId ? QString::fromLatin1(type.conversionId) : QString();
  RegistryKey key = openAcrobatKey(job.registry, conversionId);
  unsigned long resolution = key.dword(resolutionValue).value_or(2);
  const bool dependsOnResolution = row >= firstResolutionType;
  const unsigned long dpi = unsigned(std::max(action.dpi, 1));
  if (dependsOnResolution && resolution != dpi) {
    // Acrobat reads the value when it starts: it is closed first.
    job.engines.releaseEngines(true);
    resolution = dpi;
    key.setDword(resolutionValue, resolution);
  }
  const QString outputName = changeExtension(file.name, QLatin1String(type.extension), true);
  // Acrobat saves aside; the files go to the destination with the action's overwrite rule.
  const QString savedFolder = platform::joinPath(job.tempFolder, QStringLiteral("saveas"));
  QDir(savedFolder).removeRecursively();
  if (!QDir().mkpath(savedFolder)) throwAt(savedFolder, "Could not create folder %s", savedFolder);
  const unsigned maxSize = unsigned(std::max(saveAs.maxSize, 0));
  std::uint64_t started = 0;
  for (;;) {
    started = platform::tickCount();
    job.engines.initEngines(action);
    auto& view = static_cast<AcrobatViewEngine&>(*job.engines.held(EngineSlot::acrobatView));
    platform::standin::AcrobatAVDoc& document = view.document();
    QString input = file.tempName;
    if (saveAs.convertAltSpace) {
      // A copy that converts its spot colours when Acrobat opens it.
      const QString converted = platform::joinPath(job.tempFolder, file.name);
      if (pdftools::addColorConvertScript(input, converted) == 2) input = converted;
    }
    CJSObject jsObject(view.app().desktop());
    const bool opened = document.Open(input, QStringLiteral("Vandrel"));
    jsObject.watchDialogs();
    if (!opened && pdf::needsPassword(input)) throwFail(pdf::passwordPdfText, file.name);
    if (!opened) throwFail("Acrobat could not open PDF");
    if (document.GetNumPages() < 1) throwFail("Acrobat could not read number of pages");
    unsigned width = 0, height = 0;
    try {
      const std::optional<platform::standin::AcrobatPoint> size = document.pageSize(0);
      if (!size) throwFail("Acrobat could not aquire page from doc");
      width = pixels(resolution, size->x);
      height = pixels(resolution, size->y);
      if (!dependsOnResolution || (width <= maxSize && height <= maxSize)) {
        jsObject.attach(document.GetJSObject());
        const int result = jsObject.saveAs(platform::joinPath(savedFolder, outputName), conversionId,
                                           standinRunner(job, platform::joinPath(job.tempFolder, QStringLiteral("saveas.log"))));
        jsObject.watchDialogs();
        debugLog("acrobatSaveAs result %i %s", result, jsObject.errorText());
        if (!jsObject.errorText().isEmpty()) throwFail("%s", jsObject.errorText());
        break;
      }
    } catch (const platform::standin::AutomationError& e) {
      acrobatCrashed(job, e);
    }
    // Too large: nothing was saved; Acrobat starts again at a lower resolution.
    const unsigned long lowered = resolution * maxSize / std::max(width, height);
    debugLog("CConvert::acrobatSaveAs changing acrobat dpi to %lu (%i %i)", lowered, width, height);
    // A resolution that cannot go lower would try for ever.
    if (lowered == 0 || lowered >= resolution) {
      throwFail("Acrobat could not save the first page within %u pixels", maxSize);
    }
    job.engines.releaseEngines(true);
    resolution = lowered;
    key.setDword(resolutionValue, resolution);
  }
  deliverSaved(job, savedFolder, outputName);
  debugLog("acrobatSaveAs %s took %lu seconds", file.name, (platform::tickCount() - started) / 1000);
}
