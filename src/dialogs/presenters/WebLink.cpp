/*
 * Tells web links from others and completes typed ones before they are stored.
 */
#include "dialogs/presenters/WebLink.h"

#include <QUrl>

namespace dialogs {

bool isWebLink(const QString& link) {
  // StrictMode makes a malformed link invalid instead of repairing it.
  const QUrl url(link, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

QString storedLink(const QString& typed) {
  if (typed.isEmpty()) return {};
  const bool hasScheme = typed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         typed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
  // Cut after the prefix is added, so the prefix counts towards the limit.
  return (hasScheme ? typed : QStringLiteral("http://") + typed).left(maxLinkLength);
}

}  // namespace dialogs
