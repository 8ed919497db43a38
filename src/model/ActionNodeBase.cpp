/*
 * Defaults shared by the action kinds: running one throws with its name, and its target is the
 * destination from folderLinks().
 */
#include "model/ActionNodeBase.h"

#include "app/CWException.h"
#include "model/FolderNode.h"

bool ActionNodeBase::doAction(File& /*file*/) { throwW("%s is not available yet", name); }

QString ActionNodeBase::getListText(const File& /*file*/) const { return name; }

FlowNode* ActionNodeBase::getTargetNode(const File& /*file*/) const { return folderLinks().destination; }
