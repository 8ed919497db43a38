// Posting a file's prepared document (File::postData) to a Quorvane import
// page through the engine's Quorvane client: the queued posts first, then
// this one. The document stays on the file until a post succeeds, so a
// later run posts the same bytes again.
#pragma once

class File;

namespace actions {

// True once posted; with `deleteTemporary` the file's temporary file is then
// deleted. A failed post throws the client's error text (throwW: the file
// goes on its retry path); without a Quorvane server the post fails too.
bool postXmlPackage(File& file, int postKind, bool deleteTemporary);

}  // namespace actions
