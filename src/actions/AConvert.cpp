/*
 * Keeps the settings of a convert action and queues its files for a worker. The convert type rules
 * the rest: it picks the action's name, the kind of destination list and the record in
 * `typeSettings_`. Reading therefore takes the type first, and a change of type goes through
 * setConversion() so that number and record stay in step.
 */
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

// The index is the stored `converttype` number, so the order is fixed: 11 gives "ZIP files or
// folders".
const char* const convertTypeNames[convertTypeCount] = {
    "Create PDF", "Acrobat Distiller", "External program", "Render", "Split PDF", "Compare image", "Create XML",
    "Insert preview in EPSF", "Correct CMYK equivalence", "Acrobat save as", "Merge PDFs", "ZIP files or folders",
    "Insert watermark in PDF", "Create PDF from InDesign document", "Compare earlier version",
    "Render SWF (flash movie)", "Execute Script", "Execute Photoshop Action", "Pitstop Preflight", "Encrypt PDF"};
}  // namespace

AConvert::AConvert() : ActionNode(kindInfo(actionConvert), false) {}

// A number outside the known types gives a null string instead of a read past the table.
QString AConvert::convertTypeName(int type) {
  return isConvertType(type) ? QString::fromLatin1(convertTypeNames[type]) : QString();
}

// Setting the current type again keeps its settings; only a real change replaces the record. The
// destination list is not adapted here, that is matchPrefixListToType()'s part.
void AConvert::setConversion(ConvertType type) {
  if (type == conversion()) return;
  convertType = int(type);
  typeSettings_ = newConvertSettings(type);
}

int AConvert::renderOutput() const {
  if (const auto* render = typeSettingsIf<RenderSettings>()) return render->to;
  if (const auto* swf = typeSettingsIf<SwfRenderSettings>()) return swf->to;
  return 0;
}

// Does nothing without a list or when the kind already fits, so existing entries survive.
// `usePrefix` is saved first because the list that holds it is replaced.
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
    // `C:\jobs\Press.joboptions` is thereby reduced to `Press`. A value without a backslash never
    // gets here and stays as stored.
    filePath.remove(QStringLiteral(".joboptions"));
  }
  commandLine = a.text(QStringLiteral("commandline"));
  // Derived from `commandLine` and not written itself, so code that changes the command line later
  // has to split it again.
  commandArguments = splitCommandLine(commandLine);
  saveWarningLog = a.isOne(QStringLiteral("savewarninglog"));
  zipDelay = a.number(QStringLiteral("zipdelay"));
  typeSettings_ = readConvertSettings(conversion(), a);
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
  writeConvertSettings(typeSettings_, out);
  return 0;
}

// The conversion runs on its worker (InDesign, Photoshop, PitStop or the
// conversion worker, by type): the file is handed over, not finished here.
bool AConvert::doAction(File& file, ActionEnvironment& /*environment*/) {
  debugLog("AConvert::doAction error");
  // Held until the return, so the file is queued under its list's lock.
  const ActiveFilesLock lock = lockListOf(file);
  file.queueForWorker();
  return false;
}

}  // namespace actions
