// The documents of the InDesign stand-in: a small XML format of our own that
// holds what the automation reads and changes (pages, text frames with a
// character capacity so that text can overflow, their text ranges and
// tables, links, layers and the fonts the document uses).
//
//   <indesign-document version="1">
//     <layer name="Text" visible="1"/>
//     <font postscript="DejaVuSans-Bold" name="DejaVu Sans Bold" family="DejaVu Sans"/>
//     <link name="logo.tif" path="/Volumes/Server/logo.tif" size="1234"/>
//     <page id="1" name="1" section="A" bounds="0 0 841.89 595.28">
//       <frame id="11" bounds="20 20 100 300" layer="Text" capacity="40" next="12">
//         <range size="12" scale="100">Hello</range>
//         <range special="8"/>
//         <range anchored="grph"> </range>
//         <table><cell><range>cell text</range></cell></table>
//       </frame>
//       <frame id="15" bounds="400 20 500 300" layer="Text" graphic="1"/>
//     </page>
//   </indesign-document>
//
// Bounds are top, left, bottom, right in points. A link's `size` is the
// size of the file when the link was last updated: another size makes it out
// of date. A range with `special` is a special character whose contents read
// as that number. A range with `anchored` holds an anchored item of that
// content type; a frame with `graphic` is a picture's frame.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <stdexcept>
#include <vector>

namespace platform::standin {

using Bounds = std::array<double, 4>;

struct IdRange {
  QString contents;
  int special = 0;  // not 0: a special character with this number
  double pointSize = 12;
  double horizontalScale = 100;
  // The four-character content type of an item anchored in the range
  // ("t_te" text, "grph" a picture); empty: nothing is anchored.
  QString anchored;
};

struct IdCell {
  std::vector<IdRange> ranges;
};

struct IdTable {
  std::vector<IdCell> cells;
};

struct IdFrame {
  int id = 0;
  Bounds bounds{};
  QString layer;
  int capacity = 0;  // characters that fit; more overflow
  int next = 0;      // id of the next frame of the thread, 0 for none
  bool graphic = false;  // a graphic frame: a page item that is no text frame
  std::vector<IdRange> ranges;
  std::vector<IdTable> tables;

  int characterCount() const;
  bool overflows() const { return characterCount() > capacity; }
  // Where range `index` starts in the frame's text (its own ranges first,
  // then the cells of its tables in order); `table` -1 for its own ranges.
  int characterOffset(int table, int cell, int index) const;
};

struct IdPage {
  int id = 0;
  QString name;
  QString section;
  Bounds bounds{};
  std::vector<IdFrame> frames;
};

struct IdLink {
  QString name;
  QString path;
  long long size = -1;  // at the last update; -1: never checked
  bool embedded = false;
};

struct IdFont {
  QString postScriptName;
  QString name;
  QString family;
};

struct IdLayer {
  QString name;
  bool visible = true;
};

struct IdDocumentModel {
  std::vector<IdLayer> layers;
  std::vector<IdFont> fonts;
  std::vector<IdLink> links;
  std::vector<IdPage> pages;

  const IdFrame* findFrame(int id, const IdPage** page = nullptr) const;
  IdFrame* findFrame(int id);
};

class DocumentFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest document file the stand-in opens.
constexpr qint64 maxDocumentBytes = 64ll * 1024 * 1024;

// Reads a document; throws DocumentFormatError naming the first fault
// (not XML, another root, a missing or duplicate id, bad bounds).
IdDocumentModel readInDesignDocument(const QByteArray& xml);
QByteArray writeInDesignDocument(const IdDocumentModel& document);

}  // namespace platform::standin
