/*
 * Reads and writes the attributes of each convert type's own record and picks the record that
 * belongs to a type. newConvertSettings maps the type to a variant alternative, and std::visit
 * then calls the readRecord or writeRecord overload for whatever the variant holds. Reading one
 * type also runs the readers of the others, which works because taking an attribute leaves its
 * value in place for a later reader. A new record needs its place in the variant and its case in
 * newConvertSettings, or its attributes are neither read nor written.
 */
#include "actions/ConvertSettings.h"

#include "actions/ActionXml.h"
#include "model/xml/CSave.h"

namespace actions {

void CreatePdfSettings::read(ElementAttributes& a) {
  useClippingPath = a.isOne(QStringLiteral("useclippingpath"));
  useBackground = a.isOne(QStringLiteral("usebackground"));
  writeMetadata = a.isOne(QStringLiteral("writemetadata"));
}

// The names must match those in read. An attribute written under a name that no reader takes would
// be left over at the next load and treated as unknown.
void CreatePdfSettings::write(CSave& out) const {
  out.addBoolAttribute(QStringLiteral("useclippingpath"), useClippingPath);
  out.addBoolAttribute(QStringLiteral("usebackground"), useBackground);
  out.addBoolAttribute(QStringLiteral("writemetadata"), writeMetadata);
}

void RenderSettings::read(ElementAttributes& a) {
  // The number is cast without a range test. The enum's underlying type is int, so an unknown
  // number such as 9 is kept as it is and written back unchanged.
  type = RenderType(a.number(QStringLiteral("rendertype")));
  to = a.number(QStringLiteral("renderto"));
}

void RenderSettings::write(CSave& out) const {
  addIntAttribute(out, "rendertype", int(type));
  addIntAttribute(out, "renderto", to);
}

// An absent attribute reads as 0, pdfLibrary, and not as the toolkit35 that a new action starts
// with.
void SplitPdfSettings::read(ElementAttributes& a) { type = SplitType(a.number(QStringLiteral("splittype"))); }

void SplitPdfSettings::write(CSave& out) const { addIntAttribute(out, "splittype", int(type)); }

// Every field is assigned even when its attribute is absent, so the defaults of 10, 3 and 50
// survive only in a record that has not been read. A stored action without imcmpopacity gets
// opacity 0.
void CompareImageSettings::read(ElementAttributes& a) {
  type = a.number(QStringLiteral("comparetype"));
  copyType = a.number(QStringLiteral("comparecopytype"));
  threshold = a.number(QStringLiteral("imcmpthreshold"));
  area = a.number(QStringLiteral("imcmparea"));
  percent = a.number(QStringLiteral("imcmppercent"));
  markupMode = a.number(QStringLiteral("imcmpmarkupmode"));
  opacity = a.number(QStringLiteral("imcmpopacity"));
}

void CompareImageSettings::write(CSave& out) const {
  addIntAttribute(out, "comparetype", type);
  addIntAttribute(out, "comparecopytype", copyType);
  addIntAttribute(out, "imcmpthreshold", threshold);
  addIntAttribute(out, "imcmparea", area);
  addIntAttribute(out, "imcmppercent", percent);
  addIntAttribute(out, "imcmpmarkupmode", markupMode);
  addIntAttribute(out, "imcmpopacity", opacity);
}

void CreateXmlSettings::read(ElementAttributes& a) {
  type = a.number(QStringLiteral("xmltype"));
  enableStyling = a.isOne(QStringLiteral("enablestyling"));
}

void CreateXmlSettings::write(CSave& out) const {
  addIntAttribute(out, "xmltype", type);
  out.addBoolAttribute(QStringLiteral("enablestyling"), enableStyling);
}

void EpsPreviewSettings::read(ElementAttributes& a) { alwaysRender = a.isOne(QStringLiteral("alwaysrendereps")); }

void EpsPreviewSettings::write(CSave& out) const { out.addBoolAttribute(QStringLiteral("alwaysrendereps"), alwaysRender); }

void AcrobatSaveAsSettings::read(ElementAttributes& a) {
  type = a.number(QStringLiteral("acrobatsaveastype"));
  maxSize = a.number(QStringLiteral("maxsize"));
  convertAltSpace = a.isOne(QStringLiteral("convertaltspace"));
}

void AcrobatSaveAsSettings::write(CSave& out) const {
  addIntAttribute(out, "acrobatsaveastype", type);
  addIntAttribute(out, "maxsize", maxSize);
  out.addBoolAttribute(QStringLiteral("convertaltspace"), convertAltSpace);
}

void MergePdfsSettings::read(ElementAttributes& a) {
  type = a.number(QStringLiteral("mergetype"));
  useWholeFileName = a.isOne(QStringLiteral("mergeusewholefilename"));
}

void MergePdfsSettings::write(CSave& out) const {
  addIntAttribute(out, "mergetype", type);
  out.addBoolAttribute(QStringLiteral("mergeusewholefilename"), useWholeFileName);
}

void ZipSettings::read(ElementAttributes& a) {
  // Absent means false here as well, although a new action starts with folders switched on.
  folders = a.isOne(QStringLiteral("zipfolders"));
  bypass = a.isOne(QStringLiteral("bypasszip"));
}

void ZipSettings::write(CSave& out) const {
  out.addBoolAttribute(QStringLiteral("zipfolders"), folders);
  out.addBoolAttribute(QStringLiteral("bypasszip"), bypass);
}

void WatermarkSettings::read(ElementAttributes& a) {
  onTop = a.isOne(QStringLiteral("insertontop"));
  stretch = a.isOne(QStringLiteral("stretch"));
  position = a.number(QStringLiteral("insertposition"));
}

void WatermarkSettings::write(CSave& out) const {
  out.addBoolAttribute(QStringLiteral("insertontop"), onTop);
  out.addBoolAttribute(QStringLiteral("stretch"), stretch);
  addIntAttribute(out, "insertposition", position);
}

void InDesignPageNames::read(ElementAttributes& a) {
  itemCode = a.number(QStringLiteral("indesignitemcode"));
  // Absent (actions saved before the setting existed) keeps the four digits of a new action.
  if (a.has(QStringLiteral("indesignpagenumlength"))) pageNumLength = a.number(QStringLiteral("indesignpagenumlength"));
  multiLanguage = a.isOne(QStringLiteral("enablemultilanguage"));
  // Collects the whole group by its name prefix and keeps names and values as they stand, so that
  // write can put them back without interpreting them.
  languageIdPosition = a.takeWhere([](const QString& name) { return name.startsWith(QLatin1String("indlngid")); });
}

void InDesignPageNames::write(CSave& out) const {
  addIntAttribute(out, "indesignitemcode", itemCode);
  addIntAttribute(out, "indesignpagenumlength", pageNumLength);
  out.addBoolAttribute(QStringLiteral("enablemultilanguage"), multiLanguage);
  writeAttributes(out, languageIdPosition);
}

void InDesignPdfSettings::read(ElementAttributes& a) {
  pageNames.read(a);
  pdfProfile = a.text(QStringLiteral("pdfprofile"));
  errorOutput = a.isOne(QStringLiteral("erroroutput"));
}

void InDesignPdfSettings::write(CSave& out) const {
  pageNames.write(out);
  out.addAttribute(QStringLiteral("pdfprofile"), pdfProfile);
  out.addBoolAttribute(QStringLiteral("erroroutput"), errorOutput);
}

void SwfRenderSettings::read(ElementAttributes& a) {
  // The same attribute as in RenderSettings. Both readers see the value, and since an action
  // writes the record of its own type alone, it is saved once.
  to = a.number(QStringLiteral("renderto"));
  zoom = a.number(QStringLiteral("zoom"));
  framePct = a.number(QStringLiteral("framepct"));
  singleFrameDelay = a.number(QStringLiteral("singleframedelay"));
}

void SwfRenderSettings::write(CSave& out) const {
  addIntAttribute(out, "renderto", to);
  addIntAttribute(out, "zoom", zoom);
  addIntAttribute(out, "framepct", framePct);
  addIntAttribute(out, "singleframedelay", singleFrameDelay);
}

void ScriptSettings::read(ElementAttributes& a) {
  type = a.number(QStringLiteral("scripttype"));
  text = a.text(QStringLiteral("script"));
}

void ScriptSettings::write(CSave& out) const {
  addIntAttribute(out, "scripttype", type);
  out.addAttribute(QStringLiteral("script"), text);
}

void PhotoshopActionSettings::read(ElementAttributes& a) {
  usePsAction = a.isOne(QStringLiteral("usepsaction"));
  // Uses take and not number, because number returns 0 for an absent attribute and would overwrite
  // the JPEG default. A value that is present but holds no number does read as 0.
  if (const auto v = a.take(QStringLiteral("pssaveformat"))) saveFormat = leadingNumber(*v);
}

void PhotoshopActionSettings::write(CSave& out) const {
  out.addBoolAttribute(QStringLiteral("usepsaction"), usePsAction);
  addIntAttribute(out, "pssaveformat", saveFormat);
}

namespace {

// Types without settings hold std::monostate, which has no read method; this overload lets
// std::visit compile for that alternative and do nothing.
void readRecord(std::monostate&, ElementAttributes&) {}
// The PitStop record has a different interface: it is handed a list of attributes that it
// recognises by name. Being no template, this overload is preferred to the general one below for
// that type.
void readRecord(pitstopSettingsType& record, ElementAttributes& a) {
  record.readXML(a.takeWhere(pitstopSettingsType::isAttribute));
}
template <class Record>
void readRecord(Record& record, ElementAttributes& a) {
  record.read(a);
}

// Mirrors the readRecord overloads: nothing for std::monostate, writeXML for the PitStop record
// and write for the others.
void writeRecord(const std::monostate&, CSave&) {}
void writeRecord(const pitstopSettingsType& record, CSave& out) { record.writeXML(out); }
template <class Record>
void writeRecord(const Record& record, CSave& out) {
  record.write(out);
}

}  // namespace

ConvertTypeSettings newConvertSettings(ConvertType type) {
  switch (type) {
    case ConvertType::createPdf: return CreatePdfSettings{};
    case ConvertType::render: return RenderSettings{};
    case ConvertType::splitPdf: return SplitPdfSettings{};
    case ConvertType::compareImage: return CompareImageSettings{};
    case ConvertType::createXml: return CreateXmlSettings{};
    case ConvertType::epsPreview: return EpsPreviewSettings{};
    case ConvertType::acrobatSaveAs: return AcrobatSaveAsSettings{};
    case ConvertType::mergePdfs: return MergePdfsSettings{};
    case ConvertType::zipFiles: return ZipSettings{};
    case ConvertType::watermark: return WatermarkSettings{};
    case ConvertType::indesignPdf: return InDesignPdfSettings{};
    case ConvertType::renderSwf: return SwfRenderSettings{};
    case ConvertType::executeScript: return ScriptSettings{};
    case ConvertType::photoshopAction: return PhotoshopActionSettings{};
    case ConvertType::pitstopPreflight: return pitstopSettingsType{};
    // Covers the types without a record and numbers outside the enum, so a caller gets a valid
    // variant for whatever number was stored.
    default: return std::monostate{};
  }
}

ConvertTypeSettings readConvertSettings(ConvertType type, ElementAttributes& a) {
  ConvertTypeSettings settings = newConvertSettings(type);
  // The own type reads before the others. Records that collect with takeWhere see only entries not
  // taken yet, so a record read earlier could otherwise leave them a shorter list.
  std::visit([&a](auto& record) { readRecord(record, a); }, settings);
  // Walks the type numbers from 0 up to convertTypeCount. For a type outside that range nothing is
  // skipped, so the attributes of all the records are taken and dropped.
  for (int other = 0; other < convertTypeCount; ++other) {
    if (ConvertType(other) == type) continue;
    // This record exists only so that its reader marks the attributes, and is thrown away after
    // each turn. For example, a Render action that also carries zoom="100" has it taken here by
    // SwfRenderSettings, so zoom no longer turns up in takeRest.
    ConvertTypeSettings dropped = newConvertSettings(ConvertType(other));
    std::visit([&a](auto& record) { readRecord(record, a); }, dropped);
  }
  return settings;
}

void writeConvertSettings(const ConvertTypeSettings& settings, CSave& out) {
  std::visit([&out](const auto& record) { writeRecord(record, out); }, settings);
}

}  // namespace actions
