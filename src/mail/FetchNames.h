// The small rules by which fetched mail is named on disk.
#pragma once

#include <QString>
#include <QStringList>

namespace fetchnames {

// The extension of a name: from its last "." on, or empty.
QString extensionOf(const QString& name);
// `separator` and the number as three digits ("%03i").
QString counter(const QString& separator, int number);
// `name` with `separator` and the number as three digits put in
// before its extension (from the last "."; at the end without one).
QString numberedBeforeExtension(const QString& name, const QString& separator, int number);
// `value` followed by `extension` unless it already ends in exactly it.
QString withExtension(const QString& value, const QString& extension);
// `name` cut at its last "." when at most 99 characters follow it.
QString cutAtLastDot(const QString& name);
// The first name that does not exist in `folder` and is not `taken`:
// underscores are put in before the last "." (at the end without one)
// while one does.
QString freeName(const QString& folder, const QString& name, const QStringList& taken = {});
// A name a mail may give a file: a plain name without separators, controls,
// "." or ".." (anything else could leave its folder).
bool isSafeName(const QString& name);
// A text from the mail made fit for a file name: characters that cannot
// stand in one become blanks, surrounding white space goes.
QString cleanName(const QString& text);

}  // namespace fetchnames
