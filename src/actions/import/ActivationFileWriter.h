// The activation files the Activate Files tool writes into the hot folder of
// an Import action of the type "Activation XML": two lines, the XML
// declaration and a `vandrel_activation` element whose `path` names the
// source file. The file is named after the source file without its
// extension, "name.xml", and when that name is taken "name_002.xml",
// "name_003.xml" and so on; a file that already holds the same activation
// is used as it is. Files are made through the one safe writer and never
// replace another file.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace actions {

QByteArray activationContent(const QString& sourcePath);

// The activation file for `sourcePath` in `targetFolder` (written, or found
// with the same content); nothing, and "Could not open activation file %s"
// in `error`, when it cannot be written.
std::optional<QString> writeActivationFile(const QString& targetFolder, const QString& sourcePath, QString* error);

}  // namespace actions
