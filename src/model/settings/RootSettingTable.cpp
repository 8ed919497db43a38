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

void setStartValues(RootSettings& settings) {
  for (const RootSettingRow& row : rootSettingRows()) {
    if (row.isGroup() || std::holds_alternative<std::monostate>(row.member)) continue;
    setSettingText(settings, row, row.start ? QString::fromLatin1(row.start) : QString());
  }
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
