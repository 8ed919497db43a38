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
  using enum RootRead;
  constexpr RootWrite whenSet = RootWrite::whenSet;
  constexpr RootWrite always = RootWrite::always;
  static const RootSettingRow rows[] = {
      {"autostart", &R::autostart, keep},
      {"defaultfailfolder", &R::defaultfailfolder, folderOrKeep},
      {"importfolder", &R::importfolder, textOrKeep},
      {"backupfolder", &R::backupfolder, text},
      {"username", &R::username, text},
      {"password", &R::password, password},
      {"hostname", &R::hostname, text},
      // The reader's position offset: written for it, never read.
      {.attribute = "gridsize", .read = notRead, .fixedValue = "32"},
      {"quorvanefolder", &R::quorvanefolder, text},
      {"port", &R::port, zero},
      {"maxpackagesize", &R::maxpackagesize, keep},
      {"ftprollback", &R::ftprollback, keep},
      {"http", &R::httpTimeOuts},
      {"ftp", &R::ftpTimeOuts},
      {"enablesocket", &R::enablesocket, one},
      {"server", &R::server, text},
      {"serverhttpport", &R::serverhttpport, text},
      {"listenport", &R::listenport, text},
      {"comurl", &R::comurl, text},
      {"ftp", &R::ftpProxy},
      {"http", &R::httpProxy},
      {"ftphostname", &R::ftphostname, text},
      {"ftpusername", &R::ftpusername, text},
      {"ftpfolder", &R::ftpfolder, text},
      {"ftppassword", &R::ftppassword, password},
      {"ftpport", &R::ftpport, zero},
      {"ftpbusy", &R::ftpbusy, keep},
      {"passiveftp", &R::passiveftp, one},
      {"secure", &R::secure, one},
      {"pollinterval", &R::pollinterval, keep},
      {"cpupriority", &R::cpupriority, zero},
      {"remotepollinterval", &R::remotepollinterval, keep},
      {"mailpollinterval", &R::mailpollinterval, keep},
      {"downloadthreadsperserver", &R::downloadthreadsperserver, keep},
      // Local folders are always polled: never read back.
      {"polllocal", &R::polllocal, notRead},
      {"filelogentries", &R::filelogentries, keep},
      {"minretries", &R::minretries, zero},
      {"retrytime", &R::retrytime, zero, always, 20, 60000},
      {"failtime", &R::failtime, zero},
      {"failingui", &R::failingui, notZero},
      {"failmaxsize", &R::failmaxsize, zero},
      {"failmaxage", &R::failmaxage, zero},
      {"backupmaxsize", &R::backupmaxsize, zero},
      {"backupmaxage", &R::backupmaxage, zero},
      {"maxfiles", &R::maxfiles, keep},
      {"maxpackagefiles", &R::maxpackagefiles, keep},
      {"uploadthreads", &R::uploadthreads, zero, always, 1, 1},
      {"rememberuploads", &R::rememberuploads, keep},
      {"discaccesstime", &R::discaccesstime, keep},
      {"flowdistance1", &R::flowdistance1, keep, always, {}, {}, "flowdistance1"},
      {"flowdistance2", &R::flowdistance2, keep, always, {}, {}, "flowdistance1"},
      {"flowiterations", &R::flowiterations, keep, always, {}, {}, "flowdistance1"},
      {"flowalgorithm", &R::flowalgorithm, keep, always, {}, {}, "flowdistance1"},
      {"zoomfactor", &R::zoomfactor, keep},
      {"tempfolder", &R::tempfolder, text},
      {"flowanimation", &R::flowanimation, notZero},
      {"flowshowtemplates", &R::flowshowtemplates, notZero},
      {"showitemdescription", &R::showitemdescription, notZero},
      {"showactionnames", &R::showactionnames, one},
      {"guilockpassword", &R::guilockpassword, passwordOrText},
      {"locale", &R::locale, text},
      {"guilocked", &R::guilocked, setWhenOne},
      {"itemcodeunique", &R::itemcodeunique, notZero},
      {"alertdelay", &R::alertdelay, keep},
      {"alertsmsusername", &R::alertsmsusername, text},
      {"alertsmspassword", &R::alertsmspassword, passwordOrText},
      {"alertsmsto", &R::alertsmsto, text},
      {"alertsmstext", &R::alertsmstext, text},
      {"uploaddmp", &R::uploaddmp, one, whenSet},
      {"alternativetooltips", &R::alternativetooltips, one, whenSet},
      {"simplemode", &R::simplemode, one, whenSet},
      {"backupwaitfiles", &R::backupwaitfiles, one, whenSet},
      {"enablebackup", &R::enablebackup, one, whenSet},
      {"indesignactivation", &R::indesignactivation, text, whenSet},
      {"indesignfonts", &R::indesignfonts, folder, whenSet},
  };
  return rows;
}

namespace {

template <typename T>
T clampedToSetting(qint64 value) {
  return T(std::clamp<qint64>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

}  // namespace

const RootSettingRow& rootSetting(std::string_view attribute) {
  for (const RootSettingRow& row : rootSettingRows()) {
    if (!row.isGroup() && attribute == row.attribute) return row;
  }
  throw std::out_of_range("no root setting " + std::string(attribute));
}

qint64 settingNumber(const RootSettings& settings, const RootSettingRow& row) {
  return std::visit(
      [&](auto member) -> qint64 {
        using Member = decltype(member);
        if constexpr (std::is_same_v<Member, bool RootSettings::*>) {
          return settings.*member ? 1 : 0;
        } else if constexpr (std::is_same_v<Member, QString RootSettings::*>) {
          return leadingDecimal(settings.*member);
        } else if constexpr (std::is_member_object_pointer_v<Member>) {
          if constexpr (std::is_integral_v<std::remove_cvref_t<decltype(settings.*member)>>) return settings.*member;
        }
        return 0;
      },
      row.member);
}

void setSettingNumber(RootSettings& settings, const RootSettingRow& row, qint64 value) {
  std::visit(
      [&](auto member) {
        using Member = decltype(member);
        if constexpr (std::is_same_v<Member, bool RootSettings::*>) {
          settings.*member = value != 0;
        } else if constexpr (std::is_same_v<Member, QString RootSettings::*>) {
          settings.*member = QString::number(value);
        } else if constexpr (std::is_member_object_pointer_v<Member>) {
          using Value = std::remove_cvref_t<decltype(settings.*member)>;
          if constexpr (std::is_integral_v<Value>) settings.*member = clampedToSetting<Value>(value);
        }
      },
      row.member);
}

QString settingText(const RootSettings& settings, const RootSettingRow& row) {
  if (const auto* member = std::get_if<QString RootSettings::*>(&row.member)) return settings.**member;
  return QString::number(settingNumber(settings, row));
}

void setSettingText(RootSettings& settings, const RootSettingRow& row, const QString& value) {
  if (const auto* member = std::get_if<QString RootSettings::*>(&row.member)) {
    settings.**member = value;
  } else if (std::holds_alternative<bool RootSettings::*>(row.member)) {
    setSettingNumber(settings, row, value == QStringLiteral("1"));
  } else {
    setSettingNumber(settings, row, leadingDecimal(value));
  }
}
