/*
 * Keeps one list of metadata fields in which position separates the two sorts: the built-in rows
 * come first and the custom fields follow. Replacing and writing the custom fields rely on that
 * boundary, so the built-in rows must be put in before a field is appended or registered. The
 * methods that touch the list take its lock themselves, and look-ups hand out copies.
 */
#include "model/settings/MetaFields.h"

#include "model/xml/XmlText.h"

namespace {

struct BuiltIn {
  int id;
  const char* name;  // UTF-8
  int kind;
};

constexpr int other = metaFieldType::otherKind;

// The row order becomes the list order. Ids are neither sorted nor contiguous, so look-ups compare
// them one by one.
constexpr BuiltIn builtIns[] = {
    {91, "e-mail from", 1},
    {90, "e-mail subject", 0},
    {92, "e-mail to", 2},
    {97, "e-mail timestamp", 7},
    {93, "e-mail Attached file", 3},
    {94, "e-mail text body", 4},
    {95, "e-mail header", 5},
    {96, "e-mail all fields", 6},
    {128, "Item Counter", other},
    {1200, "InDesign Warnings", other},
    {126, "InDesign Language ID", other},
    {123, "InDesign filepath", other},
    {1001, "Document Title (ITPC)", other},
    {1002, "Author (ITPC)", other},
    {1003, "Description (ITPC)", other},
    {1004, "Description Writer (ITPC)", other},
    {1005, "Keywords (ITPC)", other},
    {1006, "Copyright Notice (ITPC)", other},
    {1007, "Category (ITPC)", other},
    {1008, "Supplemental Categories (ITPC)", other},
    {1009, "Credit (ITPC)", other},
    {1010, "Source (ITPC)", other},
    {1011, "Headline (ITPC)", other},
    {1012, "Instructions (ITPC)", other},
    {1013, "Transmission Reference (ITPC)", other},
    {1100, "Annoncør (Medienet)", other},
    {1101, "Original filnavn (Medienet)", other},
    {1102, "Tlf (Medienet)", other},
    {1103, "Bureau ordre nummer (Medienet)", other},
    {1104, "Object Type ID (Medienet)", other},
    {1105, "Bredde (Medienet)", other},
    {1106, "Højde (Medienet)", other},
    {1107, "Indryknings dato (Medienet)", other},
    {1108, "Udbakke ID (Medienet)", other},
    {1109, "Annonce info (Medienet)", other},
    {1110, "Indrykningsuge (Medienet)", other},
    {1111, "Date Initiated (Medienet)", other},
    {1112, "Booket via (Medienet)", other},
    {1113, "Email (Medienet)", other},
    {1114, "Farve (Medienet)", other},
    {1115, "Server ID (Medienet)", other},
    {1116, "File size (Medienet)", other},
    {1117, "Forsendelse ID (Medienet)", other},
    {1118, "Split size (Medienet)", other},
    {1119, "Stof Leverandør ID (Medienet)", other},
    {1120, "Version info (Medienet)", other},
    {1121, "Date received (Medienet)", other},
    {1122, "Supplier date format (Medienet)", other},
    {1123, "Kontakt (Medienet)", other},
    {1124, "Publikation (Medienet)", other},
    {1125, "Afsender (Medienet)", other},
    {1126, "Date sort (Medienet)", other},
    {1127, "Priority (Medienet)", other},
    {1128, "File sum (Medienet)", 0},
};
// The count is also the index of the first custom field. A row added without raising it would be
// treated as custom, then written to the settings and erased by `replaceCustom`.
static_assert(std::size(builtIns) == MetaFieldList::builtInCount);

}  // namespace

void metaFieldType::writeXML(QByteArray& text) const {
  text += "<custommeta id=\"" + QByteArray::number(id) + "\" data=\"" + xmlText(name, true) + "\"/>\n";
}

void MetaFieldList::makeBuiltIns() {
  std::lock_guard lock(mutex_);
  // Custom fields go too, so this has to run before the settings are read.
  fields_.clear();
  // The names hold letters outside ASCII, such as the ø in "Højde", so they must be decoded as
  // UTF-8.
  for (const BuiltIn& row : builtIns) fields_.emplace_back(row.id, QString::fromUtf8(row.name), row.kind);
}

std::vector<metaFieldType> MetaFieldList::fields() const {
  std::lock_guard lock(mutex_);
  // The caller gets a copy and can walk it without the lock; later changes to the list do not show
  // in it.
  return fields_;
}

std::optional<metaFieldType> MetaFieldList::find(int id) const {
  std::lock_guard lock(mutex_);
  for (const metaFieldType& field : fields_) {
    // The first match wins, so a built-in field hides a custom one with the same id.
    if (field.id == id) return field;
  }
  return std::nullopt;
}

void MetaFieldList::append(metaFieldType field) {
  std::lock_guard lock(mutex_);
  // Duplicate ids are not looked for here; `registerId` is the one that tests first.
  fields_.push_back(std::move(field));
}

void MetaFieldList::replaceCustom(const std::vector<metaFieldType>& custom) {
  std::lock_guard lock(mutex_);
  // The test keeps `begin() + builtInCount` within the list when it holds fewer rows. With 57
  // fields the last 3 are erased, with 54 none.
  if (fields_.size() > builtInCount) fields_.erase(fields_.begin() + builtInCount, fields_.end());
  fields_.insert(fields_.end(), custom.begin(), custom.end());
}

void MetaFieldList::registerId(int id) {
  // One lock covers both the search and the addition, so two threads registering the same id add
  // it once. Calling `find` or `append` from here would lock the mutex a second time, which
  // std::mutex does not allow.
  std::lock_guard lock(mutex_);
  for (const metaFieldType& field : fields_) {
    if (field.id == id) return;
  }
  fields_.emplace_back(id, QString::fromLatin1(placeholderName));
}

void MetaFieldList::readCustomXML(const XmlAttributes& element) {
  // No lock is taken here because `append` takes it.
  append(metaFieldType(static_cast<int>(leadingDecimal(element.attribute(QStringLiteral("id")).value_or(QString()))),
                       element.attribute(QStringLiteral("data")).value_or(QString())));
}

QByteArray MetaFieldList::customXML() const {
  std::lock_guard lock(mutex_);
  QByteArray text;
  // Placeholder fields added by `registerId` lie in this range too and are written like the
  // others.
  for (std::size_t i = builtInCount; i < fields_.size(); ++i) fields_[i].writeXML(text);
  return text;
}
