/*
 * Walks the search folders for the first file or folder whose name matches a regular expression,
 * then fills its details into a text. findFileByRegex takes the folders in the given order and
 * stops at the first hit, while searchFolder descends recursively from each. Failures leave as
 * exceptions, so a returned text stems from a found entry.
 */
#include "actions/import/ImportFileSearch.h"

#include "app/CWException.h"
#include "model/flow/AtlRegex.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace actions {
namespace {

// Sub folders deeper than this are not searched (a guard against endless trees).
constexpr int maxDepth = 64;

// Tests a folder's own entries before going deeper, so a match here wins over one further down.
// The listing is unsorted, so which of several matches in one folder wins is not fixed.
std::optional<QFileInfo> searchFolder(const QString& folder, const AtlRegex& expression, bool findFiles, int depth) {
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                 QDir::Unsorted);
  std::vector<QString> subFolders;
  for (const QFileInfo& entry : entries) {
    // Noted before the candidate test, because sub folders are searched whether files or folders
    // are wanted.
    if (entry.isDir()) subFolders.push_back(entry.absoluteFilePath() + QLatin1Char('/'));
    if (entry.isDir() == findFiles) continue;
    if (expression.match(entry.fileName())) return entry;
  }
  if (depth >= maxDepth) return std::nullopt;
  for (auto sub = subFolders.rbegin(); sub != subFolders.rend(); ++sub) {
    if (auto found = searchFolder(*sub, expression, findFiles, depth + 1)) return found;
  }
  return std::nullopt;
}

QString replacedSearchText(QString text, const FileSearch& search) {
  // An empty search text is skipped, as QString::replace would insert the replacement between all
  // characters.
  if (!search.searchText.isEmpty()) text.replace(search.searchText, search.replaceText);
  return text;
}

}  // namespace

QString findFileByRegex(const FileSearch& search, const File& file, const std::vector<FolderNode*>& folders,
                        const QString& text) {
  const AtlRegex expression(file.expandVariables(search.regex, true, true));
  if (!expression.isValid()) throwFail("Could not parse regular expression %s", search.regex);
  for (const FolderNode* folder : folders) {
    if (!folder || folder->isFtp()) continue;
    const QString path = folder->path().endsWith(QLatin1Char('/')) ? folder->path() : folder->path() + u'/';
    const std::optional<QFileInfo> found = searchFolder(path, expression, search.findFiles, 0);
    if (!found) continue;
    QString result = text;
    result.replace(QLatin1String("$filename"), found->fileName());
    result.replace(QLatin1String("$filesize"), QString::number(std::max<qint64>(found->size(), 0)));
    result.replace(QLatin1String("$folder"), replacedSearchText(found->absolutePath() + u'/', search));
    result.replace(QLatin1String("$fullpath"), replacedSearchText(found->absoluteFilePath(), search));
    // A name such as .profile has nothing before its last dot, so the whole name serves as title.
    result.replace(QLatin1String("$filetitle"), found->completeBaseName().isEmpty() ? found->fileName()
                                                                                     : found->completeBaseName());
    return result;
  }
  throwFail("No matching file found");
}

}  // namespace actions
