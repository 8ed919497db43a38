/*
 * Applies an action's rename rules to a file name and turns the outcome into a decision to
 * deliver, retry, wait or fail. renameFile prepares the settings, calls applyRenameRules and acts
 * on the result code. applyRenameRules passes the same name through applyRule for one rule after
 * another, so a later rule works on the text an earlier one left. locateRange and insertionPoint
 * translate a rule's markers into indexes of that text. The action's counter is shared between
 * workers and stays under counterLock from its reading to its advance.
 */
#include "actions/rename/RenameRules.h"

#include "actions/ActionNode.h"
#include "actions/XsltInsert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/FieldPosition.h"
#include "engine/processing/Retry.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/files/FileModel.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/TemplateNode.h"
#include "platform/Paths.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace actions {
namespace {

// A rule's range in a name (inclusive ends).
bool locateRange(const renameRuleStruct& rule, const QString& name, bool includeMarkers, int& start, int& end) {
  if (!usablePosition(rule.fromPosition) || !usablePosition(rule.toPosition)) return false;
  FieldRule field;
  field.forward = rule.direction;
  field.from = {rule.fromPosition, rule.fromText};
  field.to = {rule.toPosition, rule.toText};
  field.includeMarkers = includeMarkers;
  field.numberForwards = rule.numberForwards;
  field.relativeTo = rule.relativeTo;
  // A range whose end lies before its start is refused, because callers take end - start + 1
  // characters: start 2 and end 4 give three.
  return extractField(name, field, start, end) && end >= start;
}

// `at` becomes the index to insert before. It fits only the name it was looked up in, so it has to
// be looked up again after an edit.
bool insertionPoint(const renameRuleStruct& rule, const QString& name, int& at) {
  if (!usablePosition(rule.atPosition)) return false;
  return findFieldPosition(name, rule.atDirection, rule.atPosition, rule.atText, at, rule.left);
}

// Pads but does not cut: 7 at width 3 gives "007", 1234 at width 3 stays "1234", and a width of 0
// or 1 adds nothing.
QString zeroPadded(long long value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }

QString counterText(const renameRuleStruct& rule, int counter) {
  // Held in 64 bits because the smallest int divided by -1 does not fit an int.
  long long value = counter;
  // An operand of 0 leaves the counter as it is (there is nothing to divide by).
  if (rule.counterOperationNumber != 0) {
    // With an operand of 100 a counter of 250 becomes 50 by modulo and 2 by division.
    if (rule.counterOperation == 1) value %= rule.counterOperationNumber;
    if (rule.counterOperation == 2) value /= rule.counterOperationNumber;
  }
  // Letters are digits in base 26 with A as zero: 25 gives "Z", 26 gives "BA" and 27 gives "BB".
  // The loop writes nothing for 0, so the text then consists of the padding alone: "AAA" for a
  // length of 3.
  if (rule.counterType == 1) {
    QString letters;
    while (value > 0) {
      letters.prepend(QChar(u'A' + char16_t(value % 26)));
      value /= 26;
    }
    while (letters.size() < rule.counterLength) letters.prepend(QLatin1Char('A'));
    return letters;
  }
  // Lengths 0 and 1 both mean the plain number without padding.
  return rule.counterLength < 2 ? QString::number(value) : zeroPadded(value, rule.counterLength);
}

// The place of the item code comes from the file and does not move when rules edit the name, so it
// is tested against the name as it is now. The end is inclusive. False leaves the name unchanged.
bool replaceItemCode(QString& name, const File& file, const QString& replacement) {
  const int start = file.itemCodeStart;
  const int end = file.itemCodeEnd;
  if (start < 0 || end < start || end >= name.size()) return false;
  name.replace(start, end - start + 1, replacement);
  return true;
}

// Replaces the item code by a page number, which is the item code plus the creo code minus one:
// item code 17 with the text "003" gives page 19, written "019" because the text's length sets the
// width. The text the number was read from stays in the name unless it lies within the item code's
// place.
int creoRule(const renameRuleStruct& rule, QString& name, File& file) {
  int start = 0, end = 0;
  if (!locateRange(rule, name, false, start, end)) return renameFailed;
  const QString code = name.mid(start, end - start + 1);
  const int creo = leadingNumber(code);
  // leadingNumber also gives 0 for a text without a number, so this refuses both a missing code
  // and a code of zero.
  if (creo == 0) {
    writelog("%s Error 81: Illegal creo code : %s", file.name, code);
    return renameFailed;
  }
  // Both numbers come from outside (the name and the code): their sum may pass an int.
  const qint64 sum = qint64(leadingNumber(file.itemCode)) + creo - 1;
  // Holding the sum at the end of the int range keeps it from wrapping round to a page number that
  // might look valid.
  const int page = int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  // Without a real project there are no page ranges to test against, and the page is taken as it
  // is.
  if (file.project && !FlowModel::isPlaceholder(*file.project)) {
    const ProjectType& project = *file.project;
    bool inRange = false;
    // The ranges are pairs from two vectors; an entry without a partner in the other vector is
    // ignored.
    for (std::size_t i = 0; i < project.pagefrom.size() && i < project.pageto.size(); ++i) {
      if (page >= project.pagefrom[i] && page <= project.pageto[i]) inRange = true;
    }
    if (!inRange) {
      if (project.hasPages()) {
        writelog("%s Error 82: The page number '%i' with creo code '%i' is not valid in this project", file.name, page,
                 creo);
      } else {
        writelog("%s Error 16: The project does not contain any pages and is incompatible with CREO action", file.name);
      }
      return renameFailed;
    }
  }
  // Codes of more than 8 characters are written 8 wide, as the widest form.
  const int width = int(std::clamp<qsizetype>(code.size(), 1, 8));
  return replaceItemCode(name, file, zeroPadded(page, width)) ? renameMatched : renameFailed;
}

// Corrects the name and does not reject it: each path returns renameMatched. If the first project
// code the list has for the item code differs from the file's, ignoring case, it overwrites the
// project code field that the template's settings locate. Without a code, a template or a field
// the name stays as it was.
int checkProjectCode(QString& name, const File& file) {
  auto& list = ownModelOf(file).itemCodeList();
  QStringList codes;
  list.getProjectCodes(codes, file.itemCode);
  if (codes.isEmpty() || codes.front().compare(file.projectCode, Qt::CaseInsensitive) == 0) return renameMatched;
  const templateType* node = file.fileTemplate();
  if (!node || !node->filenameTemplate) return renameMatched;
  const FilenameTemplateSettings& s = node->filenameTemplate->settings;
  FieldRule field;
  field.forward = s.pcforward;
  field.from = s.pcfrom;
  field.to = s.pcto;
  field.numberForwards = s.pcnumberforwards;
  field.relativeTo = s.pcrelativeto;
  int start = 0, end = 0;
  // Only the name changes here; file.projectCode keeps its old value.
  if (extractField(name, field, start, end) && end >= start) name.replace(start, end - start + 1, codes.front());
  return renameMatched;
}

// Depth counts from 1 below the hot folder: for the folder /in/a/b/ and the hot folder path /in,
// depth 1 gives "a", depth 2 gives "b", and 0 or 3 give nothing. Without a hot folder, or outside
// its path, counting starts at the top of the whole path.
std::optional<QString> subFolderName(const File& file, int depth) {
  QString below = file.folder;
  if (file.hotFolder) {
    QString base = file.hotFolder->path();
    // The closing slash keeps a base of /in from matching a folder such as /input.
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    if (below.startsWith(base)) below = below.mid(base.size());
  }
  static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
  const QStringList parts = below.split(separators, Qt::SkipEmptyParts);
  if (depth < 1 || depth > parts.size()) return std::nullopt;
  return parts[depth - 1];
}

// Runs one rule on the working name and returns a RenameResult. `start`, `end` and `at` may be
// used only after their locator has returned true.
int applyRule(const renameRuleStruct& rule, QString& name, File& file, const RenameSettings& settings,
              int& counterIncrement) {
  int start = 0, end = 0, at = 0;
  switch (rule.type) {
    case renameDelete:
      // deleteAll reaches extractField as includeMarkers, so the rule decides whether the markers
      // belong to the removed range.
      if (!locateRange(rule, name, rule.deleteAll, start, end)) return renameFailed;
      name.remove(start, end - start + 1);
      return renameMatched;
    case renameInsert:
      if (!insertionPoint(rule, name, at)) return renameFailed;
      name.insert(at, rule.insert);
      return renameMatched;
    case renameReplaceAll:
      // Qt would match an empty search text around each character and insert the replacement
      // everywhere, so such a rule changes nothing.
      if (!rule.search.isEmpty()) name.replace(rule.search, rule.insert, Qt::CaseSensitive);
      return renameMatched;
    case renameAppendOwnName: {
      // The range is looked up in file.name, which earlier rules have not touched, but the
      // insertion point in the working name. Indexes of one do not fit the other.
      if (!locateRange(rule, file.name, false, start, end)) return renameFailed;
      if (!insertionPoint(rule, name, at)) return renameFailed;
      name.insert(at, file.name.mid(start, end - start + 1));
      return renameMatched;
    }
    case renameReplaceOne: {
      if (rule.search.isEmpty()) return renameMatched;
      // `left` picks the first occurrence, otherwise the last one is replaced; -1 starts the
      // backward search at the end. A text that is not found counts as matched, unlike a place
      // that is not found.
      const qsizetype found =
          rule.left ? name.indexOf(rule.search, 0, Qt::CaseSensitive) : name.lastIndexOf(rule.search, -1, Qt::CaseSensitive);
      if (found < 0) return renameMatched;
      name.replace(found, rule.search.size(), rule.insert);
      return renameMatched;
    }
    case renameInsertProjectCode:
      if (!insertionPoint(rule, name, at)) return renameFailed;
      // fillFile is tried only when the file has no project code yet. If that fails too, the file
      // waits or goes to the alternative destination, depending on the settings.
      if (file.projectCode.isEmpty() && !ownModelOf(file).itemCodeList().fillFile(file)) {
        if (!settings.moveInsertProjectCode) return renameWaitProjectCode;
        // Throws away the edits of earlier rules. The rules after this one do not run, because the
        // result is not renameMatched.
        name = file.name;
        return renameUseAlternative;
      }
      name.insert(at, file.projectCode);
      return renameMatched;
    case renameInsertTime:
      if (!insertionPoint(rule, name, at)) return renameFailed;
      name.insert(at, file.expandVariables(rule.insert, true, false));
      return renameMatched;
    case renameInsertMetadata: {
      if (!insertionPoint(rule, name, at)) return renameFailed;
      auto& list = ownModelOf(file).itemCodeList();
      // `entry` points into the list, so the lock is held until the value has been taken from it
      // and inserted.
      std::lock_guard lock(list.mutex());
      const itemCodeEntry* entry = list.lookup(file.itemCode, file.projectCode, false);
      // The insert text holds the number of the metadata field. A missing entry and an entry
      // without that field both make the file wait.
      const auto value = entry ? entry->getMeta(leadingNumber(rule.insert)) : std::nullopt;
      if (!value) return renameWaitMetadata;
      name.insert(at, *value);
      return renameMatched;
    }
    case renameInsertCounter:
      if (!settings.hasAction) return renameFailed;
      if (!insertionPoint(rule, name, at)) return renameFailed;
      // Added only after the place was found, so a counter rule that fails adds nothing. The text
      // comes from settings.counter and not from this sum: two counter rules with increments 1 and
      // 2 start from the same counter value and advance it by 3 together.
      counterIncrement += rule.counterIncrement;
      name.insert(at, counterText(rule, settings.counter));
      return renameMatched;
    case renameCreo:
      return creoRule(rule, name, file);
    case renameCompleteItemCode: {
      const auto full = ownModelOf(file).itemCodeList().findFullItemCode(file.itemCode, file.projectCode);
      if (!full) {
        file.logError(false, "Itemcode %s not found in database", file.itemCode);
        return renameRetry;
      }
      replaceItemCode(name, file, *full);
      return renameMatched;
    }
    case renameCheckProjectCode:
      return checkProjectCode(name, file);
    case renameInsertFromXml: {
      if (!insertionPoint(rule, name, at)) return renameFailed;
      const QString value = insertFromXmlDocument(rule.xpath, rule.xmlDocument, file);
      // An empty value is a failure, so with mustMatch on the file is not delivered under a name
      // that lacks this part.
      if (value.isEmpty()) return renameFailed;
      name.insert(at, value);
      return renameMatched;
    }
    case renameInsertSubFolder: {
      if (!insertionPoint(rule, name, at)) return renameFailed;
      const auto part = subFolderName(file, rule.subfolderDepth.value_or(0));
      if (!part) return renameFailed;
      name.insert(at, *part);
      return renameMatched;
    }
    case renamePageNumberWidth: {
      if (!locateRange(rule, name, false, start, end)) return renameFailed;
      const int value = leadingNumber(name.mid(start, end - start + 1));
      // "12" and "00012" both become "0012" at length 4. A field without a positive number stays
      // as it is and still counts as matched.
      if (value > 0) name.replace(start, end - start + 1, zeroPadded(value, rule.pageNumberLength));
      return renameMatched;
    }
    case renameMovePart: {
      if (!locateRange(rule, name, rule.deleteAll, start, end)) return renameFailed;
      const QString part = name.mid(start, end - start + 1);
      // Comes before the lookup of the insertion point, so with deleteExtracted the `at` position
      // counts in the name without the part. `part` was copied first for the same reason.
      if (rule.deleteExtracted) name.remove(start, end - start + 1);
      if (!insertionPoint(rule, name, at)) return renameFailed;
      name.insert(at, part);
      return renameMatched;
    }
    default:
      return renameFailed;
  }
}

}  // namespace

int applyRenameRules(QString& name, const std::vector<renameRuleStruct>& rules, File& file,
                     const RenameSettings& settings, int& counterIncrement, int& ruleNumber) {
  int result = renameMatched;
  ruleNumber = 0;
  for (const renameRuleStruct& rule : rules) {
    // Tested before the number is raised, so that ruleNumber stays at the rule that stopped the
    // run.
    if (result != renameMatched) break;
    ++ruleNumber;
    result = applyRule(rule, name, file, settings, counterIncrement);
    // Switching mustMatch off excuses a plain failure only; retry, the two waits and the
    // alternative destination still end the run.
    if (!rule.mustMatch && result == renameFailed) result = renameMatched;
  }
  if (result != renameMatched) debugLog("applyRenameRules %s %s%s ret : %i", name, file.folder, file.name, result);
  return result;
}

// Files of one action are renamed on several workers: a pass that holds a
// counter rule reads and advances the action's counter under this lock, so
// no two files get the same number.
std::mutex& counterLock() {
  // One lock for the whole process, not one per action, so counter passes of different actions
  // also take turns.
  static std::mutex lock;
  return lock;
}

bool renameFile(ActionNode& action, QString& name, File& file, FolderNode** alternativeTarget) {
  if (action.renameRules.empty()) return true;
  const bool counts = std::any_of(action.renameRules.begin(), action.renameRules.end(),
                                  [](const renameRuleStruct& rule) { return rule.type == renameInsertCounter; });
  // Stays empty without a counter rule, so other renames run in parallel. It is released when the
  // function is left, also by an exception, and thus after the counter has advanced.
  std::unique_lock<std::mutex> counting;
  if (counts) counting = std::unique_lock(counterLock());
  RenameSettings settings;
  settings.counter = action.renameCounter;
  settings.moveInsertProjectCode = action.moveInsertProjectCode;
  int increment = 0;
  int ruleNumber = 0;
  const int result = applyRenameRules(name, action.renameRules, file, settings, increment, ruleNumber);
  switch (result) {
    case renameMatched:
    case renameUseAlternative:
      if (result == renameUseAlternative && alternativeTarget) *alternativeTarget = action.altDestinationFolder;
      // The failure reaches the user log with the file's move to its fail folder.
      if (!platform::isPlainFileName(name)) {
        throwFail("Rename rules turned %s into \"%s\", which is not a file name", file.name, name);
      }
      // Reached only once the name is accepted. A file that fails, waits or is retried leaves the
      // counter alone, and its number goes to the next file.
      action.renameCounter += increment;
      return true;
    case renameFailed:
      // throwFail leaves by an exception, so control does not run on into the retry case.
      throwFail("Error 61: Rename Rules do not match filename (rule #%i failed)", ruleNumber);
    case renameRetry: {
      auto lock = lockListOf(file);
      switchToRetry(file);
      return false;
    }
    default: {
      auto lock = lockListOf(file);
      // Only the two waiting results arrive here: a missing project code gets its own wait type,
      // missing metadata the other one.
      file.waitType = result == renameWaitProjectCode ? waitProjectCode : waitRenameRuleData;
      file.setState(fileWaiting);
      return false;
    }
  }
}

}  // namespace actions
