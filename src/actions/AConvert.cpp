#include "actions/AConvert.h"

#include "actions/ActionFactory.h"
#include "actions/CommandWords.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/flow/FlowModel.h"
#include "model/xml/CSave.h"

namespace actions {
namespace {

const char* const convertTypeNames[AConvert::convertTypeCount] = {
    "Create PDF", "Acrobat Distiller", "External program", "Render", "Split PDF", "Compare image", "Create XML",
    "Insert preview in EPSF", "Correct CMYK equivalence", "Acrobat save as", "Merge PDFs", "ZIP files or folders",
    "Insert watermark in PDF", "Create PDF from InDesign document", "Compare earlier version",
    "Render SWF (flash movie)", "Execute Script", "Execute Photoshop Action", "Pitstop Preflight", "Encrypt PDF"};
}  // namespace

AConvert::AConvert() : ActionNode(kindInfo(actionConvert), false) {}

QString AConvert::convertTypeName(int type) {
  return type >= 0 && type < convertTypeCount ? QString::fromLatin1(convertTypeNames[type]) : QString();
}

void AConvert::matchPrefixListToType() {
  const int kind = convertType == pitstopPreflightType ? int(prefixEntryPitStop) : kindInfo(actionConvert).prefixListKind;
  if (!destinationPrefixes || destinationPrefixes->entryType == kind) return;
  const bool inUse = destinationPrefixes->usePrefix;
  createDestinationPrefixes(kind);
  destinationPrefixes->usePrefix = inUse;
}

void AConvert::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  convertType = a.number(QStringLiteral("converttype"));
  name = QStringLiteral("Convert - %1").arg(convertTypeName(convertType));
  // The entries that follow are read as the type's kind.
  matchPrefixListToType();
  downsampleType = a.number(QStringLiteral("downsampletype"));
  quality = a.number(QStringLiteral("quality"));
  dpi = a.number(QStringLiteral("dpi"));
  newExtension = a.text(QStringLiteral("newextension"));
  filePath = a.text(QStringLiteral("filepath"));
  if (convertType == distillerType && filePath.contains(QLatin1Char('\\'))) {
    // Older files stored the full path of the job options; only their name is kept.
    filePath = filePath.mid(filePath.lastIndexOf(QLatin1Char('\\')) + 1);
    filePath.remove(QStringLiteral(".joboptions"));
  }
  commandLine = a.text(QStringLiteral("commandline"));
  commandArguments = splitCommandLine(commandLine);
  saveWarningLog = a.isOne(QStringLiteral("savewarninglog"));
  zipDelay = a.number(QStringLiteral("zipdelay"));
  createPdf.read(a);
  render.read(a);
  split.read(a);
  compareImage.read(a);
  createXml.read(a);
  epsPreview.read(a);
  acrobatSaveAs.read(a);
  merge.read(a);
  zip.read(a);
  watermark.read(a);
  indesignPdf.read(a);
  swf.read(a);
  script.read(a);
  photoshop.read(a);
  pitstop.readXML(a.takeWhere(pitstopSettingsType::isAttribute));
}

unsigned AConvert::writeAttributes(CSave& out) const {
  addIntAttribute(out, "converttype", convertType);
  addIntAttribute(out, "downsampletype", downsampleType);
  addIntAttribute(out, "quality", quality);
  addIntAttribute(out, "dpi", dpi);
  out.addAttribute(QStringLiteral("newextension"), newExtension);
  out.addAttribute(QStringLiteral("filepath"), filePath);
  if (!commandLine.isEmpty()) out.addAttribute(QStringLiteral("commandline"), commandLine);
  out.addBoolAttribute(QStringLiteral("savewarninglog"), saveWarningLog);
  addIntAttribute(out, "zipdelay", zipDelay);
  switch (convertType) {
    case createPdfType: createPdf.write(out); break;
    case renderType: render.write(out); break;
    case splitPdfType: split.write(out); break;
    case compareImageType: compareImage.write(out); break;
    case createXmlType: createXml.write(out); break;
    case epsPreviewType: epsPreview.write(out); break;
    case acrobatSaveAsType: acrobatSaveAs.write(out); break;
    case mergePdfsType: merge.write(out); break;
    case zipFilesType: zip.write(out); break;
    case watermarkType: watermark.write(out); break;
    case indesignPdfType: indesignPdf.write(out); break;
    case renderSwfType:
      // The movie's output format is Render's field: without it a saved SWF action went back to PDF.
      addIntAttribute(out, "renderto", render.to);
      swf.write(out);
      break;
    case executeScriptType: script.write(out); break;
    case photoshopActionType: photoshop.write(out); break;
    case pitstopPreflightType: pitstop.writeXML(out); break;
    default: break;
  }
  return 0;
}

// The conversion runs on its worker (InDesign, Photoshop, PitStop or the
// conversion worker, by type): the file is handed over, not finished here.
bool AConvert::doAction(File& file, ActionEnvironment& /*environment*/) {
  debugLog("AConvert::doAction error");
  const ActiveFilesLock lock = lockListOf(file);
  file.queueForWorker();
  return false;
}

}  // namespace actions
