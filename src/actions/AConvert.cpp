#include "actions/ActionFactory.h"
#include "actions/ActionKinds.h"
#include "actions/CommandWords.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"

namespace actions {
namespace {

const char* const convertTypeNames[AConvert::convertTypeCount] = {
    "Create PDF", "Acrobat Distiller", "External program", "Render", "Split PDF", "Compare image", "Create XML",
    "Insert preview in EPSF", "Correct CMYK equivalence", "Acrobat save as", "Merge PDFs", "ZIP files or folders",
    "Insert watermark in PDF", "Create PDF from InDesign document", "Compare earlier version",
    "Render SWF (flash movie)", "Execute Script", "Execute Photoshop Action", "Pitstop Preflight", "Encrypt PDF"};

enum ConvertType {
  createPdf = 0, distiller = 1, render = 3, splitPdf = 4, compareImage = 5, createXml = 6, epsPreview = 7,
  acrobatSaveAs = 9, mergePdfs = 10, zipFiles = 11, watermark = 12, indesignPdf = 13, renderSwf = 15,
  executeScript = 16, photoshopAction = 17, pitstopPreflight = 18,
};

bool isLanguageIdPosition(const QString& name) { return name.startsWith(QLatin1String("indlngid")); }

}  // namespace

AConvert::AConvert() : ActionNode(kindInfo(actionConvert), false) {}

QString AConvert::convertTypeName(int type) {
  return type >= 0 && type < convertTypeCount ? QString::fromLatin1(convertTypeNames[type]) : QString();
}

void AConvert::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  convertType = a.number(QStringLiteral("converttype"));
  name = QStringLiteral("Convert - %1").arg(convertTypeName(convertType));
  downsampleType = a.number(QStringLiteral("downsampletype"));
  quality = a.number(QStringLiteral("quality"));
  dpi = a.number(QStringLiteral("dpi"));
  newExtension = a.text(QStringLiteral("newextension"));
  filePath = a.text(QStringLiteral("filepath"));
  if (convertType == distiller && filePath.contains(QLatin1Char('\\'))) {
    // Older files stored the full path of the job options; only their name is kept.
    filePath = filePath.mid(filePath.lastIndexOf(QLatin1Char('\\')) + 1);
    filePath.remove(QStringLiteral(".joboptions"));
  }
  commandLine = a.text(QStringLiteral("commandline"));
  commandArguments = splitCommandLine(commandLine);
  saveWarningLog = a.isOne(QStringLiteral("savewarninglog"));
  zipDelay = a.number(QStringLiteral("zipdelay"));
  useClippingPath = a.isOne(QStringLiteral("useclippingpath"));
  useBackground = a.isOne(QStringLiteral("usebackground"));
  writeMetadata = a.isOne(QStringLiteral("writemetadata"));
  renderType = a.number(QStringLiteral("rendertype"));
  renderTo = a.number(QStringLiteral("renderto"));
  splitType = a.number(QStringLiteral("splittype"));
  compareType = a.number(QStringLiteral("comparetype"));
  compareCopyType = a.number(QStringLiteral("comparecopytype"));
  imCmpThreshold = a.number(QStringLiteral("imcmpthreshold"));
  imCmpArea = a.number(QStringLiteral("imcmparea"));
  imCmpPercent = a.number(QStringLiteral("imcmppercent"));
  imCmpMarkupMode = a.number(QStringLiteral("imcmpmarkupmode"));
  imCmpOpacity = a.number(QStringLiteral("imcmpopacity"));
  xmlType = a.number(QStringLiteral("xmltype"));
  enableStyling = a.isOne(QStringLiteral("enablestyling"));
  alwaysRenderEps = a.isOne(QStringLiteral("alwaysrendereps"));
  acrobatSaveAsType = a.number(QStringLiteral("acrobatsaveastype"));
  maxSize = a.number(QStringLiteral("maxsize"));
  convertAltSpace = a.isOne(QStringLiteral("convertaltspace"));
  mergeType = a.number(QStringLiteral("mergetype"));
  mergeUseWholeFileName = a.isOne(QStringLiteral("mergeusewholefilename"));
  zipFolders = a.isOne(QStringLiteral("zipfolders"));
  bypassZip = a.isOne(QStringLiteral("bypasszip"));
  insertOnTop = a.isOne(QStringLiteral("insertontop"));
  stretch = a.isOne(QStringLiteral("stretch"));
  insertPosition = a.number(QStringLiteral("insertposition"));
  indesignItemCode = a.number(QStringLiteral("indesignitemcode"));
  // Absent (actions saved before the setting existed) keeps the four digits of a new action.
  if (a.has(QStringLiteral("indesignpagenumlength"))) indesignPageNumLength = a.number(QStringLiteral("indesignpagenumlength"));
  enableMultiLanguage = a.isOne(QStringLiteral("enablemultilanguage"));
  languageIdPosition = a.takeWhere(isLanguageIdPosition);
  pdfProfile = a.text(QStringLiteral("pdfprofile"));
  errorOutput = a.isOne(QStringLiteral("erroroutput"));
  zoom = a.number(QStringLiteral("zoom"));
  framePct = a.number(QStringLiteral("framepct"));
  singleFrameDelay = a.number(QStringLiteral("singleframedelay"));
  scriptType = a.number(QStringLiteral("scripttype"));
  script = a.text(QStringLiteral("script"));
  usePsAction = a.isOne(QStringLiteral("usepsaction"));
  if (const auto v = a.take(QStringLiteral("pssaveformat"))) psSaveFormat = leadingNumber(*v);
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
    case createPdf:
      out.addBoolAttribute(QStringLiteral("useclippingpath"), useClippingPath);
      out.addBoolAttribute(QStringLiteral("usebackground"), useBackground);
      out.addBoolAttribute(QStringLiteral("writemetadata"), writeMetadata);
      break;
    case render:
      addIntAttribute(out, "rendertype", renderType);
      addIntAttribute(out, "renderto", renderTo);
      break;
    case splitPdf:
      addIntAttribute(out, "splittype", splitType);
      break;
    case compareImage:
      addIntAttribute(out, "comparetype", compareType);
      addIntAttribute(out, "comparecopytype", compareCopyType);
      addIntAttribute(out, "imcmpthreshold", imCmpThreshold);
      addIntAttribute(out, "imcmparea", imCmpArea);
      addIntAttribute(out, "imcmppercent", imCmpPercent);
      addIntAttribute(out, "imcmpmarkupmode", imCmpMarkupMode);
      addIntAttribute(out, "imcmpopacity", imCmpOpacity);
      break;
    case createXml:
      addIntAttribute(out, "xmltype", xmlType);
      out.addBoolAttribute(QStringLiteral("enablestyling"), enableStyling);
      break;
    case epsPreview:
      out.addBoolAttribute(QStringLiteral("alwaysrendereps"), alwaysRenderEps);
      break;
    case acrobatSaveAs:
      addIntAttribute(out, "acrobatsaveastype", acrobatSaveAsType);
      addIntAttribute(out, "maxsize", maxSize);
      out.addBoolAttribute(QStringLiteral("convertaltspace"), convertAltSpace);
      break;
    case mergePdfs:
      addIntAttribute(out, "mergetype", mergeType);
      out.addBoolAttribute(QStringLiteral("mergeusewholefilename"), mergeUseWholeFileName);
      break;
    case zipFiles:
      out.addBoolAttribute(QStringLiteral("zipfolders"), zipFolders);
      out.addBoolAttribute(QStringLiteral("bypasszip"), bypassZip);
      break;
    case watermark:
      out.addBoolAttribute(QStringLiteral("insertontop"), insertOnTop);
      out.addBoolAttribute(QStringLiteral("stretch"), stretch);
      addIntAttribute(out, "insertposition", insertPosition);
      break;
    case indesignPdf:
      addIntAttribute(out, "indesignitemcode", indesignItemCode);
      addIntAttribute(out, "indesignpagenumlength", indesignPageNumLength);
      out.addBoolAttribute(QStringLiteral("enablemultilanguage"), enableMultiLanguage);
      actions::writeAttributes(out, languageIdPosition);
      out.addAttribute(QStringLiteral("pdfprofile"), pdfProfile);
      out.addBoolAttribute(QStringLiteral("erroroutput"), errorOutput);
      break;
    case renderSwf:
      addIntAttribute(out, "zoom", zoom);
      addIntAttribute(out, "framepct", framePct);
      addIntAttribute(out, "singleframedelay", singleFrameDelay);
      break;
    case executeScript:
      addIntAttribute(out, "scripttype", scriptType);
      out.addAttribute(QStringLiteral("script"), script);
      break;
    case photoshopAction:
      out.addBoolAttribute(QStringLiteral("usepsaction"), usePsAction);
      addIntAttribute(out, "pssaveformat", psSaveFormat);
      break;
    case pitstopPreflight:
      pitstop.writeXML(out);
      break;
    default:
      break;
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
