/*
 * Converts option values between the form in which they are typed or shown and the form in which
 * they are stored. The functions share no state. The proxy and language functions work in pairs
 * that must stay in step: the same offset is taken off and put back, and the outer separators are
 * added and stripped again.
 */
#include "dialogs/options/OptionsRules.h"

namespace dialogs {

namespace {
// The settings' folder field holds 500 characters with its terminator.
constexpr qsizetype serverFolderField = 499;
constexpr qsizetype installFolderLength = 49;
// Types 6 to 8 are listed after "No proxy" as indexes 1 to 3.
constexpr int unauthenticatedOffset = 5;
}  // namespace

QString serverFolderFromText(const QString& text) {
  const bool ownSeparator = text.startsWith(u'\\') || text.startsWith(u'/');
  const QChar separator = ownSeparator ? text.front() : QChar(u'/');
  // Room for the separators that may be added.
  QString folder = (ownSeparator ? QString() : QStringLiteral("/")) + text.left(serverFolderField - 2);
  // A lone separator is left single, so empty text gives "/" rather than "//". A closing separator
  // of the other kind is swapped, so `\a/` becomes `\a\`. The longest result is 1 + 497 + 1 = 499
  // characters.
  if (folder.size() >= 2 && folder.back() != separator) {
    if (folder.back() == u'\\' || folder.back() == u'/') {
      folder.back() = separator;
    } else {
      folder += separator;
    }
  }
  return folder;
}

QString installFolderFromText(const QString& text) {
  QString folder = text;
  if (!folder.startsWith(u'/')) folder.prepend(u'/');
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder.left(installFolderLength);
}

QStringList ftpProxyTypeItems(bool authentication) {
  if (authentication) {
    return {QStringLiteral("No proxy"), QStringLiteral("User at Host"), QStringLiteral("Host After Login"),
            QStringLiteral("At Proxy User at Host"), QStringLiteral("Host Proxy User"),
            QStringLiteral("Proxy User At Host")};
  }
  return {QStringLiteral("No proxy"), QStringLiteral("Site"), QStringLiteral("Open"), QStringLiteral("Transparent")};
}

int ftpProxyTypeIndex(int storedType) {
  // Type 7 gives 7 - 5 = 2, "Open"; types 0 to 5 are their own index.
  return storedType > unauthenticatedOffset ? storedType - unauthenticatedOffset : storedType;
}

int ftpProxyTypeOf(bool authentication, int index) {
  // Must come before the offset: index 0 without authentication would otherwise be stored as type
  // 5.
  if (index <= 0) return 0;
  return authentication ? index : index + unauthenticatedOffset;
}

QString languageIdsFromText(const QString& text) { return (u';' + text + u';').toLower(); }

// Empty text is stored as ";;" and comes back empty; anything shorter than two characters has no
// separators to strip.
QString languageIdsText(const QString& stored) { return stored.size() >= 2 ? stored.mid(1, stored.size() - 2) : QString(); }

int priorityIndex(int stored) {
  for (std::size_t i = 0; i < priorityChoices.size(); ++i) {
    if (priorityChoices[i].value == stored) return int(i);
  }
  return -1;
}

}  // namespace dialogs
