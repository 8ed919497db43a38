// A text field of a file in work. Up to 100,000 files may be in work, and a
// text built by appending (paths, names with a number put in) keeps up to
// twice its length as spare room: a FileText gives that room back when it is
// assigned a text that nothing else holds. A text that another holder shares
// (the hot folder's path, a package id given to many files) stays shared, so
// files that are assigned the same QString keep one buffer between them.
//
// It is a QString in every other respect: reading code sees a QString, and
// writing through QString's own members (append, replace) works as before,
// only without the trim.
#pragma once

#include <QString>

#include <utility>

class FileText : public QString {
 public:
  FileText() = default;
  // Explicit, so that a choice between a FileText and a QString (`a ? b : c`)
  // is a QString.
  explicit FileText(const QString& text) : QString(text) { dropSpareRoom(); }
  explicit FileText(QString&& text) : QString(std::move(text)) { dropSpareRoom(); }
  FileText& operator=(const QString& text) {
    QString::operator=(text);
    dropSpareRoom();
    return *this;
  }
  FileText& operator=(QString&& text) {
    QString::operator=(std::move(text));
    dropSpareRoom();
    return *this;
  }

 private:
  // Spare room below this many characters is left: the allocator rounds
  // blocks to 16 bytes anyway.
  static constexpr qsizetype keptSpareRoom = 8;

  void dropSpareRoom() {
    if (isDetached() && capacity() - size() >= keptSpareRoom) squeeze();
  }
};
