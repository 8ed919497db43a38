/*
 * Holds the table of root attributes and finds rows in it by name. A plain lookup covers the
 * root's own rows; a slot also covers the rows inside the time-out and proxy groups. A slot is
 * resolved once, when it is built, to a table row and, for a group, the name that remains behind
 * the prefix. Each later access takes the record from the settings it is given and, for a group,
 * picks the group's row anew, as that choice can depend on the group's values.
 */
#include "model/settings/RootSettingTable.h"

#include "model/xml/XmlAttributes.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <type_traits>

// Numbers read with `keep` hold their start value when the file lacks them:
// a missing interval would make its loop spin. The flow layout values are
// read only together (a 0 distance stacks the boxes).
std::span<const RootSettingRow> rootSettingRows() {
  using R = RootSettings;
  using enum SettingRead;
  constexpr SettingWrite whenSet = SettingWrite::whenSet;
  constexpr SettingWrite always = SettingWrite::always;
  // Static, because the returned span, the references from rootSetting and the pointers in the
  // slots all refer to these rows. "http" and "ftp" each occur twice as a group, once for the
  // time-outs and once for the proxy, so a group's prefix alone does not identify its row.
  static const RootSettingRow rows[] = {
      {"autostart", &R::autostart, {}, keep},
      {"defaultfailfolder", &R::defaultfailfolder, {}, folderOrKeep},
      {"importfolder", &R::importfolder, {}, textOrKeep},
      {"backupfolder", &R::backupfolder, {}, text},
      {"username", &R::username, "vandrel", text},
      {"password", &R::password, {}, password},
      {"hostname", &R::hostname, {}, text},
      // The reader's position offset: written for it, never read.
      {.attribute = "gridsize", .read = notRead, .fixedValue = "32"},
      {"quorvanefolder", &R::quorvanefolder, "/", text},
      {"port", &R::port, "80", zero},
      {"maxpackagesize", &R::maxpackagesize, "100", keep},
      {"ftprollback", &R::ftprollback, "30000", keep},
      {"http", &R::httpTimeOuts},
      {"ftp", &R::ftpTimeOuts},
      {"enablesocket", &R::enablesocket, {}, one},
      {"server", &R::server, {}, text},
      {"serverhttpport", &R::serverhttpport, "80", text},
      {"listenport", &R::listenport, "4500", text},
      {"comurl", &R::comurl, {}, text},
      {"ftp", &R::ftpProxy},
      {"http", &R::httpProxy},
      {"ftphostname", &R::ftphostname, {}, text},
      {"ftpusername", &R::ftpusername, {}, text},
      {"ftpfolder", &R::ftpfolder, {}, text},
      {"ftppassword", &R::ftppassword, {}, password},
      {"ftpport", &R::ftpport, "21", zero},
      {"ftpbusy", &R::ftpbusy, "2000", keep},
      {"passiveftp", &R::passiveftp, {}, one},
      {"secure", &R::secure, {}, one},
      {"pollinterval", &R::pollinterval, "4000", keep},
      {"cpupriority", &R::cpupriority, {}, zero},
      {"remotepollinterval", &R::remotepollinterval, "10000", keep},
      {"mailpollinterval", &R::mailpollinterval, "300000", keep},
      {"downloadthreadsperserver", &R::downloadthreadsperserver, "1", keep},
      // Local folders are always polled: never read back.
      {"polllocal", &R::polllocal, "1", notRead},
      {"filelogentries", &R::filelogentries, "500", keep},
      {"minretries", &R::minretries, "10", zero},
      {"retrytime", &R::retrytime, "300000", zero, always, 20, 60000},
      {"failtime", &R::failtime, "1440", zero},
      {"failingui", &R::failingui, "1", notZero},
      {"failmaxsize", &R::failmaxsize, {}, zero},
      {"failmaxage", &R::failmaxage, {}, zero},
      {"backupmaxsize", &R::backupmaxsize, {}, zero},
      {"backupmaxage", &R::backupmaxage, {}, zero},
      {"maxfiles", &R::maxfiles, "2000", keep},
      {"maxpackagefiles", &R::maxpackagefiles, "1000", keep},
      {"uploadthreads", &R::uploadthreads, "2", zero, always, 1, 1},
      {"rememberuploads", &R::rememberuploads, "60000", keep},
      {"discaccesstime", &R::discaccesstime, "150", keep},
      {"flowdistance1", &R::flowdistance1, "100", keep, always, {}, {}, "flowdistance1"},
      {"flowdistance2", &R::flowdistance2, "70", keep, always, {}, {}, "flowdistance1"},
      {"flowiterations", &R::flowiterations, "200", keep, always, {}, {}, "flowdistance1"},
      {"flowalgorithm", &R::flowalgorithm, "1", keep, always, {}, {}, "flowdistance1"},
      {"zoomfactor", &R::zoomfactor, {}, keep},
      {"tempfolder", &R::tempfolder, {}, text},
      {"flowanimation", &R::flowanimation, "1", notZero},
      {"flowshowtemplates", &R::flowshowtemplates, "1", notZero},
      {"showitemdescription", &R::showitemdescription, "1", notZero},
      {"showactionnames", &R::showactionnames, "1", one},
      {"guilockpassword", &R::guilockpassword, {}, passwordOrText},
      {"locale", &R::locale, {}, text},
      {"guilocked", &R::guilocked, {}, setWhenOne},
      {"itemcodeunique", &R::itemcodeunique, {}, notZero},
      {"alertdelay", &R::alertdelay, "10", keep},
      {"alertsmsusername", &R::alertsmsusername, {}, text},
      {"alertsmspassword", &R::alertsmspassword, {}, passwordOrText},
      {"alertsmsto", &R::alertsmsto, {}, text},
      {"alertsmstext", &R::alertsmstext, {}, text},
      {"uploaddmp", &R::uploaddmp, "1", one, whenSet},
      {"alternativetooltips", &R::alternativetooltips, {}, one, whenSet},
      {"simplemode", &R::simplemode, {}, one, whenSet},
      {"backupwaitfiles", &R::backupwaitfiles, {}, one, whenSet},
      {"enablebackup", &R::enablebackup, {}, one, whenSet},
      {"indesignactivation", &R::indesignactivation, {}, text, whenSet},
      {"indesignfonts", &R::indesignfonts, {}, folder, whenSet},
  };
  return rows;
}

const RootSettingRow& rootSetting(std::string_view attribute) {
  for (const RootSettingRow& row : rootSettingRows()) {
    // A group's row carries only a prefix such as "http", which is no attribute by itself, so it
    // must not match here.
    if (!row.isGroup() && attribute == row.attribute) return row;
  }
  throw std::out_of_range("no root setting " + std::string(attribute));
}

namespace {

// The group's row of `name` that `group` writes (a row it only reads when
// none does); null when it has none.
template <typename Group>
const SettingRow<Group>* groupRow(const Group& group, std::span<const SettingRow<Group>> rows, std::string_view name) {
  const SettingRow<Group>* found = nullptr;
  for (const SettingRow<Group>& row : rows) {
    if (name != row.attribute) continue;
    // A row this group writes wins even when a row it only reads stands before it.
    if (row.isWrittenFor(group)) return &row;
    // Keeps the first of the rows that are only read, as the fallback.
    if (!found) found = &row;
  }
  return found;
}

// groupRow falls back to a row that is only read, so whether this throws depends on the name alone
// and not on the group's values. A name the slot's constructor has found is therefore found again
// for other settings.
template <typename Group>
const SettingRow<Group>& groupRowOrThrow(const Group& group, std::span<const SettingRow<Group>> rows,
                                         std::string_view name) {
  if (const auto* row = groupRow(group, rows, name)) return *row;
  throw std::out_of_range("no setting " + std::string(name) + " in " + group.prefix.toStdString());
}

}  // namespace

RootSettingSlot::RootSettingSlot(std::string_view attribute) : row_(nullptr) {
  // The root's own names get a full pass first. "ftpport" is such a name, and it would otherwise
  // be tried as "port" in the groups with the prefix "ftp".
  for (const RootSettingRow& row : rootSettingRows()) {
    if (row.isGroup()) continue;
    if (attribute == row.attribute) {
      row_ = &row;
      return;
    }
  }
  // A group's row behind the group's prefix: the start values tell which
  // group holds it (an FTP and an HTTP proxy write different rows).
  const RootSettings start;
  for (const RootSettingRow& row : rootSettingRows()) {
    const std::string_view prefix = row.attribute;
    // A matching prefix is not enough to settle on a group: the loop goes on until a group has a
    // row for the rest of the name.
    if (!row.isGroup() || !attribute.starts_with(prefix)) continue;
    // "ftpproxyhost" becomes "proxyhost", which is looked up in the FTP time-outs first and, if
    // they lack it, in the FTP proxy.
    const std::string_view name = attribute.substr(prefix.size());
    // The visitor is compiled for each member type the variant can hold, so the types without rows
    // of their own need the branch that returns false.
    const bool found = std::visit(
        [&](auto member) {
          if constexpr (std::is_same_v<decltype(member), timeOutsType RootSettings::*>) {
            return groupRow(start.*member, timeOutRows(), name) != nullptr;
          } else if constexpr (std::is_same_v<decltype(member), proxyType RootSettings::*>) {
            return groupRow(start.*member, proxySettingRows(), name) != nullptr;
          }
          return false;
        },
        row.member);
    if (found) {
      row_ = &row;
      // Copied into a string of the slot's own, since `name` only views the caller's text, which
      // may be gone by the next access.
      inGroup_ = name;
      return;
    }
  }
  throw std::out_of_range("no root setting " + std::string(attribute));
}

// `Settings` is const for the getters and plain for the setters, and the group reference takes
// over that constness. `use` gets either the root with its row or a group with its row, which are
// different types, so the callers pass generic lambdas.
template <typename Settings, typename Use>
decltype(auto) RootSettingSlot::apply(Settings& settings, Use&& use) const {
  // An empty group name marks a row of the root's own, whose record is the settings object itself.
  if (inGroup_.empty()) return use(settings, *row_);
  if (const auto* timeOuts = std::get_if<timeOutsType RootSettings::*>(&row_->member)) {
    // One star takes the member pointer out of the variant, the other applies it to `settings`.
    // The reference matters: a copy would lose what a setter writes.
    auto& group = settings.**timeOuts;
    return use(group, groupRowOrThrow(group, timeOutRows(), inGroup_));
  }
  // The constructor fills inGroup_ for time-outs and proxies only, so what is left here is a
  // proxy. A third kind of group would need its own branch, or std::get throws.
  auto& group = settings.*std::get<proxyType RootSettings::*>(row_->member);
  return use(group, groupRowOrThrow(group, proxySettingRows(), inGroup_));
}

qint64 RootSettingSlot::number(const RootSettings& settings) const {
  return apply(settings, [](const auto& owner, const auto& row) { return settingNumber(owner, row); });
}

// Changes the given settings only; the slot stays as it is and can serve several settings objects.
void RootSettingSlot::setNumber(RootSettings& settings, qint64 value) const {
  apply(settings, [value](auto& owner, const auto& row) { setSettingNumber(owner, row, value); });
}

QString RootSettingSlot::text(const RootSettings& settings) const {
  return apply(settings, [](const auto& owner, const auto& row) { return settingText(owner, row); });
}

void RootSettingSlot::setText(RootSettings& settings, const QString& value) const {
  apply(settings, [&value](auto& owner, const auto& row) { setSettingText(owner, row, value); });
}

// Asks for the type of the member, not for its content. The record with start values is there
// because apply needs one to pick a group's row.
bool RootSettingSlot::holdsText() const {
  const RootSettings start;
  return apply(start, [](const auto& owner, const auto& row) {
    using Owner = std::remove_cvref_t<decltype(owner)>;
    // The member pointer's type names the plain class, so const and the reference had to be
    // stripped from `owner` first.
    return std::holds_alternative<QString Owner::*>(row.member);
  });
}
