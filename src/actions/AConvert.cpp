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

const char* const convertTypeNames[convertTypeCount] = {
    "Create PDF", "Acrobat Distiller", "External program", "Render", "Split PDF", "Compare image", "Create XML",
    "Insert preview in EPSF", "Correct CMYK equivalence", "Acrobat save as", "Merge PDFs", "ZIP files or folders",
    "Insert watermark in PDF", "Create PDF from InDesign document", "Compare earlier version",
    "Render SWF (flash movie)", "Execute Script", "Execute Photoshop Action", "Pitstop Preflight", "Encrypt PDF"};
}  // namespace

AConvert::AConvert() : ActionNode(kindInfo(actionConvert), false) {}

QString AConvert::convertTypeName(int type) {
  return isConvertType(type) ? QString::fromLatin1(convertTypeNames[type]) : QString();
}

void AConvert::matchPrefixListToType() {
  const int kind = conversion() == ConvertType::pitstopPreflight ? int(prefixEntryPitStop) : kindInfo(actionConvert).prefixListKind;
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
  if (conversion() == ConvertType::distiller && filePath.contains(QLatin1Char('\\'))) {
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
  switch (conversion()) {
    case ConvertType::createPdf: createPdf.write(out); break;
    case ConvertType::render: render.write(out); break;
    case ConvertType::splitPdf: split.write(out); break;
    case ConvertType::compareImage: compareImage.write(out); break;
    case ConvertType::createXml: createXml.write(out); break;
    case ConvertType::epsPreview: epsPreview.write(out); break;
    case ConvertType::acrobatSaveAs: acrobatSaveAs.write(out); break;
    case ConvertType::mergePdfs: merge.write(out); break;
    case ConvertType::zipFiles: zip.write(out); break;
    case ConvertType::watermark: watermark.write(out); break;
    case ConvertType::indesignPdf: indesignPdf.write(out); break;
    case ConvertType::renderSwf:
      // The movie's output format is Render's field: without it a saved SWF action went back to PDF.
      addIntAttribute(out, "renderto", render.to);
      swf.write(out);
      break;
    case ConvertType::executeScript: script.write(out); break;
    case ConvertType::photoshopAction: photoshop.write(out); break;
    case ConvertType::pitstopPreflight: pitstop.writeXML(out); break;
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
