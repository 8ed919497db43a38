// Small text functions shared by the writers of the settings and data files:
// XML escaping, attribute writers, UTF-8 XML text, md5 digests as text, and
// the cleaning of file names.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

// Escapes & " ' < > and TAB, LF, CR (as character references) in place.
void xmlEscape(QString& text);
// An escaped copy. With `controls` every character 1..31 becomes "_<code+0xE000>_"
// (TAB becomes _57353_) instead of a character reference.
QString xmlEscapeCopy(QStringView value, bool controls = false);

// An attribute value made well-formed: & " ' < > escaped, TAB, LF and CR as
// character references, other control characters (which XML cannot hold)
// dropped. Values are escaped when written, so that no value can end its
// attribute early or look like the start of another one.
QString xmlAttributeValue(QStringView value);

// Attribute writers: each appends ` name="value" ` (with its blanks), the
// value escaped by xmlAttributeValue.
void writeAttribute(QString& text, QStringView name, QStringView value);
// A path as a flow export writes it: below one of the base folders (tried
// from the last to the first, each ending with "/") it becomes "?basepath?"
// and the rest of the path; otherwise it stays as it is.
QString exportedPath(const QString& path, const QStringList& exportBases);
// As writeAttribute, the path passed through exportedPath.
void writePathAttribute(QString& text, QStringView name, const QString& path, const QStringList& exportBases = {});
// ` name="1,2,3" `; nothing for an empty list.
void writeIntListAttribute(QString& text, QStringView name, std::span<const int> values);
void writeIntAttribute(QString& text, QStringView name, qint64 value);
// ` name="1" ` when set, nothing otherwise.
void writeBoolAttribute(QString& text, QStringView name, bool flag);

// The value as UTF-8, escaped (controls as character references) when asked.
QByteArray xmlText(QStringView value, bool escape);

// Replaces \ / : * ? < > | and " by blanks (or removes them with `remove`).
// With `keepDrive` backslashes stay and a drive colon at position 1 is kept.
QString makeValidFileName(QStringView name, bool keepDrive = false, bool remove = false);
