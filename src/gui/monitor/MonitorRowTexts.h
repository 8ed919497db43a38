// The texts of a monitor row by column. Every view shows up to six columns
// but the Finished log (seven) and a search (eight): those two are kept
// apart, made on their first write, so that a file's row (the window holds
// one for every file in work) does not carry two empty texts. Reads like the
// array it was.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>

namespace gui {

class MonitorRowTexts {
 public:
  static constexpr std::size_t count = 8;

  MonitorRowTexts() = default;
  MonitorRowTexts(MonitorRowTexts&&) noexcept = default;
  MonitorRowTexts& operator=(MonitorRowTexts&&) noexcept = default;
  MonitorRowTexts(const MonitorRowTexts& other) { *this = other; }
  MonitorRowTexts& operator=(const MonitorRowTexts& other) {
    if (this == &other) return *this;
    first_ = other.first_;
    last_ = other.last_ ? std::make_unique<Last>(*other.last_) : nullptr;
    return *this;
  }
  ~MonitorRowTexts() = default;

  // The texts in column order; the columns not given are emptied.
  MonitorRowTexts& operator=(std::initializer_list<QString> texts) {
    std::size_t column = 0;
    for (const QString& text : texts) set(column++, text);
    for (; column < count; ++column) set(column, {});
    return *this;
  }
  // An empty text in a column kept apart makes no room for it.
  void set(std::size_t column, const QString& text) {
    if (column < firstCount || last_ || !text.isEmpty()) (*this)[column] = text;
  }

  static constexpr std::size_t size() { return count; }

  const QString& operator[](std::size_t column) const {
    static const QString none;
    if (column < firstCount) return first_[column];
    return last_ ? (*last_)[column - firstCount] : none;
  }
  QString& operator[](std::size_t column) {
    if (column < firstCount) return first_[column];
    if (!last_) last_ = std::make_unique<Last>();
    return (*last_)[column - firstCount];
  }

 private:
  static constexpr std::size_t firstCount = 6;
  using Last = std::array<QString, count - firstCount>;

  std::array<QString, firstCount> first_{};
  std::unique_ptr<Last> last_;
};

}  // namespace gui
