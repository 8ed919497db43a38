// The dialog monitor's settings (the element `monitordialogs` of
// Vandrel.XML): the dialog boxes to watch (window class and title, and the
// button to click when none of a matched text's controls is found), the
// texts that identify a situation (with the command to run and the control
// texts to click), the wait before each click and the enable flag.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct _xmlNode;

// Removes every "&", line feed and carriage return.
QString stripDialogText(const QString& text);
// Lower-cases, then strips.
QString foldDialogText(const QString& text);

struct MonitorDialogBox {
  QString className;
  QString name;
  QString defaultButton;
  bool operator==(const MonitorDialogBox&) const = default;
};

struct MonitorDialogText {
  QString text;
  QString commandLine;
  bool all = false;  // the window text must equal the text (else contain it)
  QStringList controls;
  bool operator==(const MonitorDialogText&) const = default;
};

struct monitorDialogsType {
  static constexpr int defaultWaitClick = 500;
  std::vector<MonitorDialogBox> dialogs;
  std::vector<MonitorDialogText> texts;
  int waitClick = defaultWaitClick;  // milliseconds before each click and after the last
  bool enable = false;

  // Reads the element and its children, depth first; replaces what the
  // settings held.
  void readXML(const _xmlNode* element);
  // The element, its children and its end tag.
  void writeXML(QString& text) const;
  bool operator==(const monitorDialogsType&) const = default;
};
