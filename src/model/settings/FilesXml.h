// files.xml: the files in work as the settings save writes them and the
// loader reads them back.
#pragma once

#include "model/files/File.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class CSave;
class templateType;
class XmlAttributes;

// One `file` element (nothing for a file that is not to be written).
void writeFileXml(CSave& out, const File& file);
// A new record from a `file` element; "templateid" counts in `templates`
// (the template nodes of the model in tree order). A template number that
// names no template gives a failed file.
std::unique_ptr<File> readFileXml(const XmlAttributes& element, const std::vector<templateType*>& templates);

// The records of a files.xml document, in document order, with the template
// list that "templateid" counts in. What cannot be read (a truncated or broken
// document) ends the reading at that point: the records before it are kept,
// and the user log says where it stopped and why. A second element for the
// same file (same temporary copy and entry time) is dropped and logged.
std::vector<std::unique_ptr<File>> readFilesXml(const QByteArray& document, const QString& sourceName,
                                                const std::vector<templateType*>& templates);
