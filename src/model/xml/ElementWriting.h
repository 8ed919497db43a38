// What the element writers of the flow model need from their callers: the
// flow export's base folder, the stored-password encoder and the writer of a
// template node's element (which belongs to the settings writer).
#pragma once

#include <QString>
#include <QStringList>

#include "model/xml/ProxyType.h"

#include <functional>

class FlowGroup;
class FolderNode;
class templateType;

struct ElementWriteContext {
  // During a flow export: paths below one of these folders are written as
  // "?basepath?..." (see exportedPath).
  QStringList exportBases;
  // The stored ("c2") form of a password. Without it no password is written.
  PasswordEncoder encodePassword;
  // Appends one template node's element to the text (the settings writer's).
  std::function<void(QString&, const templateType&)> writeTemplate;
  // A folder's mail fetch settings (the mail settings' own writer).
  std::function<void(QString&, const FolderNode&)> writeMailFetch;
  // The flow shown in the diagram: its `group` element carries active="1".
  const FlowGroup* currentFlow = nullptr;
};
