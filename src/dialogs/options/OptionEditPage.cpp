/*
 * Edits the InDesign settings: two folders that are plain root settings, and limits, language ids
 * and Mac path mappings that live as text among the kept root attributes. onInit turns the kept
 * values into display units and table rows, and onKillActive turns them back and writes the ones
 * that differ. The Test button runs a job under a wait dialog, while the font scan runs on the
 * page's own worker scan_, which reports through showScanState and leaves the page usable.
 */
#include "dialogs/options/OptionEditPage.h"

#include "dialogs/folders/FolderLocation.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/options/OptionFields.h"
#include "dialogs/options/OptionsRules.h"
#include "dialogs/presenters/Prompts.h"
#include "indesign/InDesignSettings.h"
#include "model/settings/RootSettings.h"
#include "model/xml/XmlAttributes.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace dialogs {

namespace {

// Memory limits are kept in bytes and shown in units of a million: 250,000,000 shows as 250.
constexpr std::uint64_t memoryUnit = 1'000'000;
// The idle limit is kept in milliseconds and shown in whole minutes: 90,000 shows as 1.
constexpr std::uint32_t idleUnitMs = 60'000;
constexpr qsizetype activationField = 499;

// The InDesign attributes are kept on the root as read: the page reads
// them from there and writes them back in place (new ones after the font
// folder, where the settings file puts them).
InDesignSettings inDesignSettings(const RootSettings& settings) {
  // Built anew from the kept attributes on each call, so onKillActive compares with what is stored
  // at that moment and not with what onInit showed.
  XmlAttributeMap root;
  for (const RootSettings::Kept& kept : settings.kept) root.set(kept.attribute.name, kept.attribute.value);
  InDesignSettings values;
  values.readSettings(root);
  return values;
}

// Replaces the value of the first kept attribute with this name and stops there; if there is none,
// a new one is added with indesignfonts as its place.
void setKeptRootValue(RootSettings& settings, const QString& name, const QString& value) {
  for (RootSettings::Kept& kept : settings.kept) {
    if (kept.attribute.name == name) {
      kept.attribute.value = value;
      return;
    }
  }
  settings.kept.push_back({QStringLiteral("indesignfonts"), {name, value}});
}

// onKillActive splits the row at this tab again, so a tab inside a path would shift the cells.
QString tableRow(const textBufferStruct& mapping) { return mapping.macPath + u'\t' + mapping.windowsPath; }

// The two folders of the root; the other settings of the page are kept
// InDesign attributes.
const OptionField editFields[] = {
    {.attribute = "indesignactivation",
     .control = COptionEditPage::activationFolder,
     .kind = ControlKind::label,
     .toolTip = "Indesign activation folder : the folder where activation xml package is saved when a change made in "
                "Quorvane has been saved",
     .width = Width::path,
     .maxLength = activationField},
    {.attribute = "indesignfonts",
     .control = COptionEditPage::fontFolder,
     .kind = ControlKind::label,
     .toolTip = "Font folder : the folder where all avaible fonts are stored. Active (that have been recently used by "
                "indesign documents) fonts are copied to indesigns font folder",
     .width = Width::path},
};

const OptionField& editField(int control) { return optionField(editFields, control); }

}  // namespace

COptionEditPage::COptionEditPage(const OptionsHost& host)
    : CToolTipPage(pageIdEdit, QStringLiteral("Edit"),
                   {{0, ControlKind::group, QStringLiteral("Activation Folder")},
                    editField(activationFolder).spec(),
                    {browseActivation, ControlKind::button, QStringLiteral("Browse Folder")},
                    {0, ControlKind::group, QStringLiteral("Font Folder")},
                    editField(fontFolder).spec(),
                    {browseFonts, ControlKind::button, QStringLiteral("Browse Fonts Folder")},
                    {scanFolder, ControlKind::button, QStringLiteral("Scan Folder")},
                    {scanState, ControlKind::label, {}},
                    {0, ControlKind::group, QStringLiteral("Close documents idle this long")},
                    {maxMemory, ControlKind::edit, QStringLiteral("Memory"), Place::row, Width::number},
                    {maxPagedMemory, ControlKind::edit, QStringLiteral("Paged Memory"), Place::row, Width::number},
                    {idleMinutes, ControlKind::edit, QStringLiteral("Minutes"), Place::row, Width::number},
                    {test, ControlKind::button, QStringLiteral("Test")},
                    {0, ControlKind::group, QStringLiteral("Language ID's")},
                    {languageIds, ControlKind::edit, {}},
                    {0, ControlKind::group, QStringLiteral("Relink Mac folders")},
                    {macPaths, ControlKind::cellTable, QStringLiteral("Mac Path\tPC Path")},
                    {newPath, ControlKind::button, QStringLiteral("New")},
                    {deletePath, ControlKind::button, QStringLiteral("Delete")}}),
      host_(host),
      scan_({[this](const QString& text) { showScanState(text); },
             [this](const QString& text) {
               // The worker's final text arrives here, so this is where the button that startScan
               // disabled is enabled again.
               showScanState(text);
               setEnabled(scanFolder, true);
               refreshForm();
             }}) {
  // Test needs both host functions, one to do the work and one to show the wait dialog; startTest
  // and startScan check for theirs again before using them.
  setEnabled(test, host.testInDesign && host.runDialog);
  setEnabled(scanFolder, bool(host.scanFonts));
}

void COptionEditPage::onInit() {
  const RootSettings& s = *host_.settings;
  const InDesignSettings values = inDesignSettings(s);
  showSettings(*this, s, editFields);
  setText(maxMemory, QString::number(values.maxMem / memoryUnit));
  setText(maxPagedMemory, QString::number(values.maxPage / memoryUnit));
  setText(idleMinutes, QString::number(values.idleLimit / idleUnitMs));
  setText(languageIds, languageIdsText(values.languageIds));
  ControlState& table = control(macPaths);
  // Both cells are edited in place.
  table.cellKinds = {ControlState::CellKind::edit, ControlState::CellKind::edit};
  // Emptied first, so that a further onInit would not list the mappings twice.
  table.items.clear();
  for (const textBufferStruct& mapping : values.macPaths) table.items << tableRow(mapping);
}

bool COptionEditPage::onKillActive() {
  RootSettings& s = *host_.settings;
  for (const OptionField& field : editFields) takeSetting(*this, s, field);
  // Taken before the first store call, since each store changes the kept attributes that this is
  // read from.
  const InDesignSettings before = inDesignSettings(s);
  // Only what changed is written, so a file without these attributes stays so.
  const auto store = [&s](const char* name, const QString& was, const QString& now) {
    if (now != was) setKeptRootValue(s, QLatin1String(name), now);
  };
  // A negative number counts as 0; cast to unsigned as it is, it would turn into a huge limit.
  const auto bytes = [this](int id) { return std::uint64_t(std::max<qint64>(fieldNumber(*this, id), 0)) * memoryUnit; };
  const auto minutes = [](std::uint64_t ms) { return ms / idleUnitMs; };
  // Compared in display units, so that an untouched field does not round the stored value.
  // 1,500,000 bytes show as 1; leaving the 1 alone keeps 1,500,000, while typing 2 writes
  // 2,000,000.
  if (bytes(maxMemory) / memoryUnit != before.maxMem / memoryUnit) {
    store("indesignmaxmem", QString::number(before.maxMem), QString::number(bytes(maxMemory)));
  }
  if (bytes(maxPagedMemory) / memoryUnit != before.maxPage / memoryUnit) {
    store("indesignmaxpage", QString::number(before.maxPage), QString::number(bytes(maxPagedMemory)));
  }
  // The upper bound is 71,582 minutes, the most whose milliseconds still fit in 32 bits; one
  // minute more would wrap in the multiplication below.
  const qint64 idle =
      std::clamp<qint64>(fieldNumber(*this, idleMinutes), 0, std::numeric_limits<std::uint32_t>::max() / idleUnitMs);
  if (std::uint64_t(idle) != minutes(before.idleLimit)) {
    store("indesignidle", QString::number(before.idleLimit), QString::number(std::uint32_t(idle) * idleUnitMs));
  }
  // When the field is empty and was shown empty, nothing is written, so whatever
  // languageIdsFromText makes of empty text cannot add the attribute.
  const bool noIds = text(languageIds).isEmpty() && languageIdsText(before.languageIds).isEmpty();
  if (!noIds) store("languageids", before.languageIds, languageIdsFromText(text(languageIds)));
  std::vector<textBufferStruct> mappings;
  for (const QString& row : control(macPaths).items) {
    const QStringList cells = row.split(u'\t');
    // value() gives an empty string for a cell that is not there, so a row without a tab becomes a
    // mapping with no PC path. Longer paths are cut to maxLength.
    mappings.push_back({cells.value(0).left(textBufferStruct::maxLength), cells.value(1).left(textBufferStruct::maxLength)});
  }
  // Both sides go through macPathsText, so the comparison is between texts of the same form and
  // also notices a changed order of rows.
  store("macpaths", macPathsText(before.macPaths), macPathsText(mappings));
  return true;
}

// Cases that changed a control break and reach the requestPush at the end; the others return and
// skip it. The edits stay in the controls until onKillActive stores them.
void COptionEditPage::onCommand(int id) {
  ControlState& table = control(macPaths);
  switch (id) {
    case browseActivation:
    case browseFonts: {
      const auto chosen = host_.prompts->chooseFolder(QStringLiteral("Choose folder"), host_.settings->tempfolder);
      if (!chosen) return;
      // The folder is given a closing slash if it lacks one: D:/Fonts becomes D:/Fonts/, and D:/
      // stays as it is.
      setText(id == browseActivation ? activationFolder : fontFolder,
              chosen->endsWith(u'/') ? *chosen : *chosen + u'/');
      break;
    }
    case newPath:
      table.items << tableRow({QStringLiteral("/Volumes/"), QString()});
      // The new row is selected, ready for its cells to be filled in, or for Delete to take it
      // away again.
      table.current = int(table.items.size()) - 1;
      break;
    case deletePath:
      // Covers both no selection and an index past the end, neither of which removeAt may be
      // given.
      if (table.current < 0 || table.current >= table.items.size()) return;
      table.items.removeAt(table.current);
      // The next row moves up into the removed one's place; with the selection cleared, a second
      // Delete does not take that one as well.
      table.current = -1;
      break;
    case test:
      startTest();
      return;
    case scanFolder:
      startScan();
      return;
    default:
      return;
  }
  requestPush();
}

void COptionEditPage::startTest() {
  if (!host_.testInDesign || !host_.runDialog) return;
  const auto document =
      host_.prompts->chooseFile(QStringLiteral("InDesign document"), QStringLiteral("InDesign files (*.indd)"), false);
  // Ends quietly when the choice was cancelled, and also when the chosen document does not exist.
  if (!document || !QFileInfo::exists(*document)) return;
  const auto log = host_.prompts->chooseFile(QStringLiteral("Log file"), QStringLiteral("Log file (*.log)"), true);
  if (!log) return;
  QString logPath = *log;
  // A name without an extension gets one, so result becomes result.log, while result.txt is kept.
  if (QFileInfo(logPath).suffix().isEmpty()) logPath += QStringLiteral(".log");
  // The job holds its own copies of both paths, and its stop token is passed on so that the host's
  // test can be told to end.
  CWaitDlg wait(QStringLiteral("Test"), QStringLiteral("Testing %1 in InDesign").arg(QFileInfo(*document).fileName()),
                [this, document = *document, logPath](const DialogWork& work) {
                  host_.testInDesign(document, logPath, work.stopToken());
                  return QString();
                });
  // The dialog is a local object, so runDialog must be finished with it by the time it returns.
  host_.runDialog(wait);
}

void COptionEditPage::startScan() {
  // One scan at a time: the check on the running worker holds even if the command arrives while
  // the button is disabled.
  if (scan_.running() || !host_.scanFonts) return;
  // The library's folder is the one scanned, from now on.
  host_.settings->indesignfonts = text(fontFolder);
  setEnabled(scanFolder, false);
  // The folder is read from the control now and copied into the job, so the worker does not touch
  // the page's controls.
  scan_.start([this, folder = text(fontFolder)](const DialogWork& work) {
    work.progress(QStringLiteral("Scanning font folder for fonts"));
    const std::optional<int> found =
        host_.scanFonts(folder, work.stopFlag(), [&work](const QString& text) { work.progress(text); });
    // No value means that the scan was stopped; a finished scan that found nothing has the value 0
    // and reports 0 fonts found.
    return found ? QStringLiteral("Font folder scanned: %1 fonts found").arg(*found)
                 : QStringLiteral("Font folder scan stopped");
  });
}

// Shared by progress and final texts, so each new text is also pushed and the form refreshed, as
// no command is under way to do it.
void COptionEditPage::showScanState(const QString& text) {
  setText(scanState, text);
  requestPush();
  refreshForm();
}

QString COptionEditPage::getToolTipText(int controlId) const {
  switch (controlId) {
    // The browse buttons borrow the tooltip of the folder label they fill, as they have no entry
    // in editFields themselves.
    case browseActivation: return optionToolTip(editFields, activationFolder);
    case browseFonts: return optionToolTip(editFields, fontFolder);
    case maxMemory:
      return QStringLiteral(
          "Close oldest document (ie. has been idle the longest) if indesign memory use is larger than this (in MB)");
    case maxPagedMemory:
      return QStringLiteral(
          "Close oldest document (ie. has been idle the longest) if indesign page memory use is larger than this (in "
          "MB)");
    case idleMinutes: return QStringLiteral("Idle document is closed after this time");
    case scanFolder: return QStringLiteral("Scan font folder for fonts");
    case languageIds: return QStringLiteral("Separate by semicolon. The names of language layers in indesign documents");
    case macPaths:
      return QStringLiteral(
          "If Mac folder has the form \\\\Volumes\\\\sharename\\ the pc folder should be the path to the same folder "
          "eg. \\\\someserver\\sharename\\");
    default: return optionToolTip(editFields, controlId);
  }
}

}  // namespace dialogs
