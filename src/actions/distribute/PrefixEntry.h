// One entry of a prefix list: the text a file is compared with, where that
// text comes from (a part of the name, the file's contents or a metadata
// value) and the target the entry picks (a folder, a project group, a status
// code, a text, PitStop settings or a Korvenda target).
//
// An entry is a plain record copied by value. Its compiled regular expression
// is shared between copies and made once per prefix text; matching may run on
// several workers at once (the cache is an atomic pointer).
#pragma once

#include "actions/ActionXml.h"
#include "app/SharedSnapshot.h"
#include "model/flow/AtlRegex.h"

#include <QString>

#include <array>
#include <memory>

class CSave;
class File;
class FolderNode;
using _xmlDoc = struct _xmlDoc;

namespace actions {

// What an entry's target is.
enum PrefixEntryType : int {
  prefixEntryFolder = 0,
  prefixEntryProjectGroup = 1,
  prefixEntryStatus = 2,
  prefixEntryText = 3,
  prefixEntryText2 = 4,
  prefixEntryPitStop = 5,
  prefixEntryKorvenda = 6,
};

// Where the compared text comes from.
enum PrefixSource : int { prefixFromName = 0, prefixFromContents = 1, prefixFromMetadata = 2 };

// The largest marker text and entry text the lists hold.
constexpr qsizetype maxPrefixMarker = 10;
constexpr qsizetype maxPrefixText = 500;

class prefixStruct {
 public:
  explicit prefixStruct(int entryType = prefixEntryFolder) : type(entryType) {}

  // True when the file matches. `name` is the name to look at; with
  // `removeprefix` the matched part is deleted from it. `metadata` is the
  // item's metadata as received from Quorvane, or null.
  bool match(const File& file, QString& name, const _xmlDoc* metadata) const;
  // The comparison of a text with the prefix text ("?" wild cards, or the
  // regular expression); an empty text never matches.
  bool compare(const QString& text) const;

  // `suffix` follows every attribute name (the older entries on the action
  // carry their number); `positionOffset` shifts the diagram points;
  // `folderCount` bounds folder numbers (-1: any positive one).
  void readXML(ElementAttributes& attributes, const QString& suffix, int positionOffset, int folderCount);
  void writeXML(CSave& out, bool isDefault) const;

  // Marker texts as stored; the positions are their integer values - 1.
  void setFrom(const QString& text);
  void setTo(const QString& text);

  QString prefix;
  int type;
  KeptAttributes targetSettings;  // types 5 and 6: the PitStop or Korvenda attributes, as read
  int source = prefixFromName;
  std::array<int, 4> flowPoints{};
  int prefixFolder = 0;  // type 0: folder number; type 1: project group id; type 2: status id
  int lookupId = -1;
  FolderNode* folder = nullptr;  // type 0: the target once linked
  int targetIndex = -1;          // types 1 and 2: index in the model's list (-2: not resolved)
  int fromPosition = -1, toPosition = -1;
  bool removePrefix = false;
  bool removeFromTo = false;
  bool numberForwards = false;
  bool relativeTo = false;
  bool regexp = false;
  bool forward = true;
  QString fromText, toText;
  QString text;  // types 3 and 4

 private:
  bool locate(const QString& name, bool includeMarkers, int& start, int& end) const;
  std::optional<QString> metadataValue(const File& file, const _xmlDoc* metadata) const;
  std::shared_ptr<const AtlRegex> expression() const;

  mutable SharedSnapshot<AtlRegex> expression_;
};

}  // namespace actions
