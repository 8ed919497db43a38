// The rules for texts that become the name of one file in a folder (a zip
// action's archive name, a filename template's wildcard pattern). The
// configuration check and the sheets' OK both ask them, so a sheet refuses
// what the check would refuse, with the same words.
#pragma once

#include <QString>

struct FilenameTemplateSettings;

// Why `name` cannot name a file inside a folder: it holds "/" or "\" (a
// separator, in files written on Windows too), a NUL character, or is "." or
// "..". Empty when it can. Any other character is a file name's on Linux.
QString fileNameFault(const QString& name);
// The check's line for a filename template whose wildcard pattern can match
// no file name; empty when it can (a regular expression is not judged here).
QString templatePatternFault(const FilenameTemplateSettings& settings);
