// The recorded actions of the Photoshop stand-in, read from a small text
// file of ours ("PhotoshopActions.txt" in the program folder), one action a
// line:
//
//   # comment
//   Web small = resize 50%; sharpen 0x1
//   Print = cmyk
//   Broken = fail The command "Unsharp Mask" is not currently available.
//
// Steps: "resize GEOMETRY" (WIDTHxHEIGHT, WIDTH, xHEIGHT or PERCENT%),
// "cmyk" (convert to CMYK), "grayscale", "sharpen RADIUSxSIGMA" and
// "fail TEXT" (the step reports TEXT as the application's error). Lines that
// do not parse are left out and named in `problems`; a name seen before is
// left out too (the first one counts). The file is outside input: its size,
// the number of actions and the length of names and texts are bounded.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform::standin {

struct PhotoshopStep {
  enum class Kind { resize, cmyk, grayscale, sharpen, fail };
  Kind kind = Kind::cmyk;
  QString argument;  // resize: the geometry; fail: the text
  double radius = 0, sigma = 0;
};

struct PhotoshopAction {
  QString name;
  std::vector<PhotoshopStep> steps;
};

struct PhotoshopActionSet {
  static constexpr qsizetype maxFileBytes = 1 << 20;
  static constexpr std::size_t maxActions = 1000;
  static constexpr qsizetype maxNameLength = 255;
  static constexpr qsizetype maxTextLength = 2000;
  static constexpr std::size_t maxSteps = 50;

  std::vector<PhotoshopAction> actions;  // in the file's order
  QStringList problems;                  // "line N: why"

  static PhotoshopActionSet parse(const QByteArray& text);
  // The file read and parsed; a missing file gives no actions, a larger one
  // than maxFileBytes a problem and no actions.
  static PhotoshopActionSet load(const QString& path);
  const PhotoshopAction* find(const QString& name) const;
};

}  // namespace platform::standin
