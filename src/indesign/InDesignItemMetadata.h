// The metadata the InDesign actions store per page under the page's item
// code and the file's project code (the stored item codes): where the
// document lies, its name, language and page number, and the warnings of
// its PDF export.
#pragma once

#include <QString>

#include <utility>
#include <vector>

class File;
class storedItemCodesType;

namespace indesignfield {
constexpr int filePath = 123;    // "InDesign filepath"
constexpr int fileName = 125;
constexpr int languageId = 126;  // "InDesign Language ID"
constexpr int pageNumber = 127;
constexpr int warnings = 1200;   // "InDesign Warnings"
}  // namespace indesignfield

// Sets the fields of the entry (itemCode, projectCode) of the item-code list
// `items`, made when missing. An empty project code makes no entry: nothing
// is stored.
void setItemMetadata(storedItemCodesType& items, const QString& itemCode, const QString& projectCode,
                     const std::vector<std::pair<int, QString>>& fields);

// False when the file's filename template extracts no project code.
bool templateExtractsProjectCode(const File& file);
