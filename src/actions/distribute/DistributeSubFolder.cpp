/*
 * Turns file names and settings texts into relative sub folder paths. Three functions derive a
 * text from an order number, from regular expression groups or from the file's source folder, and
 * checkedSubFolder then validates and normalizes it. The functions keep no state, and a name or
 * text that does not fit is thrown as a failure of the file.
 */
#include "actions/distribute/DistributeSubFolder.h"

#include "app/CWException.h"
#include "model/flow/AtlRegex.h"

#include <QStringList>

namespace actions {
namespace {

struct OrderSystem {
  int length;
  const char* formText;
  const char* numberText;
};

// The default branch serves Atex Enterprise and also any type without its own case.
OrderSystem orderSystem(int type) {
  switch (type) {
    case distributeMPress:
      return {7, "Filename does not match mpress system - filename must be of the form 1234567.pdf",
              "Filename does not match mpress system the order number should be a number"};
    case distributeAdBase:
      return {8, "Filename does not match AdBase system - filename must be of the form 12345678.pdf",
              "Filename does not match AdBase system the order number should be a number"};
    default:
      return {8, "Filename does not match Atex Enterprise system - filename must be of the form 12345678.pdf",
              "Filename does not match Atex Enterprise system the order number should be a number"};
  }
}

}  // namespace

QString orderNumberSubFolder(int type, const QString& name) {
  const OrderSystem system = orderSystem(type);
  // Only the last extension is cut off: "1234567.tar.gz" has a stem of 11 characters and is
  // refused. A name without a dot is used whole.
  const qsizetype dot = name.lastIndexOf(u'.');
  const qsizetype stemLength = dot < 0 ? name.size() : dot;
  if (stemLength != system.length) throwFail(system.formText);
  for (qsizetype i = 0; i < system.length; ++i) {
    // The range test admits only 0 to 9, whereas QChar::isDigit would also accept digits of other
    // scripts.
    if (name[i] < u'0' || name[i] > u'9') throwFail(system.numberText);
  }
  const QString number = name.left(system.length);
  switch (type) {
    case distributeMPress: return QString(number[6]) + u'/' + number[5] + u'/';
    // A leading zero is kept here: 12345608 gives "08/".
    case distributeAdBase: return number.mid(6, 2) + u'/';
    default:
      // A zero in the seventh place is dropped from the first level only, so 12345600 gives
      // "0/12345600/".
      if (number[6] == u'0') return QString(number[7]) + u'/' + number + u'/';
      return number.mid(6, 2) + u'/' + number + u'/';
  }
}

QString regexGroupsSubFolder(const QString& expression, const QString& name) {
  const AtlRegex regex(expression, false);
  if (!regex.isValid()) throwFail("Could not parse regular expression %s", expression);
  AtlRegex::Match match;
  if (!regex.match(name, &match)) throwFail("File name does not match regular expression %s", expression);
  return match.groups.join(QString());
}

QString sourceStructureSubFolder(const QString& fileFolder, const QString& hotFolder) {
  QString root = hotFolder;
  // The final separator keeps a neighbour with the same beginning out: "/in2/a/" does not lie
  // below "/in/".
  if (!root.endsWith(u'/')) root += u'/';
  if (!fileFolder.startsWith(root)) return {};
  return fileFolder.mid(root.size());
}

QString checkedSubFolder(const QString& text, SubFolderForm form, const QString& fileName) {
  if (text.isEmpty()) return {};
  QString path = text;
  if (form == SubFolderForm::plainName) {
    // One level: its own final separator is the only one allowed.
    if (path.endsWith(u'/') || path.endsWith(u'\\')) path.chop(1);
    if (path.contains(u'/') || path.contains(u'\\')) {
      throwFail("Sub folder name \"%s\" for file %s is not a plain folder name", text, fileName);
    }
  }
  path.replace(u'\\', u'/');
  // Tested after the replacement, so a leading backslash is caught as well.
  if (path.startsWith(u'/')) throwFail("Sub folder \"%s\" for file %s is not a relative path", text, fileName);
  if (path.endsWith(u'/')) path.chop(1);
  // split keeps empty parts, so "a//b" is refused. A plain name of just "/" is empty by now and
  // fails here too.
  const QStringList levels = path.split(u'/');
  for (const QString& level : levels) {
    if (level.isEmpty() || level == QLatin1String(".") || level == QLatin1String("..") || level.contains(QChar(0))) {
      throwFail("Sub folder \"%s\" for file %s would leave the target folder", text, fileName);
    }
  }
  return path + u'/';
}

}  // namespace actions
