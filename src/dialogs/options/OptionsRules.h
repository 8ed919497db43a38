// The conversions of the Options sheet between what the settings hold and
// what its pages show: the Quorvane folder rules of the Server page and the
// Install dialog, the FTP proxy type map, the language id list and the
// lists of the Miscellaneous page.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace dialogs {

// The Server page's folder: the first character ("\" or "/") is the
// separator, else "/" is put in front; a folder of two or more characters
// ends with the separator. `projects\2009` gives `/projects\2009/`.
QString serverFolderFromText(const QString& text);
// The Install dialog's folder: "/" in front and at the end, then cut to 49
// characters (the last "/" may go).
QString installFolderFromText(const QString& text);

// The FTP proxy's stored type (0 to 8) and the page's list: with
// "Requires Authentication" the list offers types 1 to 5, without it 6 to 8,
// each after "No proxy".
QStringList ftpProxyTypeItems(bool authentication);
// The list index that shows a stored type.
int ftpProxyTypeIndex(int storedType);
// The stored type of a list index.
int ftpProxyTypeOf(bool authentication, int index);

// `languageids` is held as ";en;de;": typed "EN;de" is stored so and shown
// without the outer separators.
QString languageIdsFromText(const QString& text);
QString languageIdsText(const QString& stored);

struct PriorityChoice {
  const char* text;
  int value;
};
inline constexpr std::array<PriorityChoice, 5> priorityChoices{{
    {"Lowest", -2}, {"Below Normal", -1}, {"Normal", 0}, {"Above Normal", 1}, {"Highest", 2}}};
// The index of a stored priority; -1 when the list has none such.
int priorityIndex(int stored);

}  // namespace dialogs
