// The activating import types: a file that already lies on disc is taken
// into the flow of the action's destination folder under a chosen name, as if
// it had arrived there (the folder's filename templates in their order; the
// file on disc becomes the file in work). The arriving file is the trigger:
//   - activation XML: the file named by an activation document; it must lie
//     inside a hot folder or a search folder of the configuration;
//   - activate other file: the first file of the search folders that the
//     action's regular expression matches;
//   - activate InDesign page: the InDesign document stored for the trigger's
//     item code, named after the trigger's pages.
// Failures are CWExceptions with the system's texts.
#pragma once

#include <vector>

class QString;

class File;
class FlowModel;
class FolderNode;

namespace actions {

class AImport;

// `model`: the configuration, whose hot folders the document may name files of.
void activationXML(const FlowModel& model, File& file, const std::vector<FolderNode*>& searchFolders,
                   FolderNode& destination);
void activateOtherFile(AImport& action, File& file, const std::vector<FolderNode*>& searchFolders,
                       FolderNode& destination);
void activateIndesignPage(AImport& action, File& file, FolderNode& destination);
// Takes the contents of `source` into the flow of the action's destination
// folder under `name` (the first of its templates that accepts the name);
// returns the new file. Throws "%s does not match any templates in %s".
File* matchTemplateFile(AImport& action, const QString& name, File& source);

}  // namespace actions
