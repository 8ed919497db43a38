// Hands the settings read from Vandrel.XML to the parts of the engine that
// keep their own copy: the processing settings, the temporary folder, the
// waiting-files list, the finished and failed logs and the scheduler.
#pragma once

#include "engine/CPolling.h"

#include "engine/download/DownloadEnvironment.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "engine/socket/SocketLinkSettings.h"
#include "engine/upload/UploadEnvironment.h"

#include <memory>
#include <optional>

#include <sys/types.h>

class FolderNode;
struct CommandLineSwitches;
struct EngineIdentity;
struct ProgramPaths;
struct RootSettings;

struct EngineServices;

namespace platform {
class IniProfile;
}

// Applies `settings` at load; `failFolders` are the template fail folders the reader found.
void applyEngineSettings(const RootSettings& settings, const QStringList& failFolders, const ProgramPaths& paths,
                         const CommandLineSwitches& switches, EngineServices& services);
// The part of applyEngineSettings that may change while the program runs
// (retry and fail rules, priority, maximum files, backup and default fail
// folders); the temporary folder, the journal and the log size keep the
// values of the start.
void applyRunningEngineSettings(const RootSettings& settings, const QStringList& failFolders,
                                const ProgramPaths& paths, EngineServices& services);
SchedulerSettings schedulerSettingsFrom(const RootSettings& settings, const CommandLineSwitches& switches);

// The temporary folder of this run: the one the profile names when it still
// lies in the base folder (files in work may be in it), else a new dated one.
// A `DRIVE` element's folder (`driveFolder`, empty: a new one) takes the
// profile's place; either is kept only when it lies in the base folder.
void startTempFolder(intake::TempFolder& temp, const QString& baseFolder, const platform::IniProfile& profile,
                     const std::optional<QString>& driveFolder = std::nullopt);
// Profile section "Data": the temporary-folder counter and folder (every save).
void writeTempFolderProfileValues(const intake::TempFolder& temp, platform::IniProfile& profile);

// The FTP settings of the transfer workers (time-outs, resume, proxy, protocol log).
FtpRootSettings ftpRootSettingsFrom(const RootSettings& settings, const ProgramPaths& paths,
                                   const CommandLineSwitches& switches);
// The records the download and upload workers take from the settings; a
// running engine swaps them whole into its environments.
std::shared_ptr<const DownloadSettings> downloadSettingsFrom(const RootSettings& settings, const ProgramPaths& paths,
                                                             const CommandLineSwitches& switches);
std::shared_ptr<const UploadSettings> uploadSettingsFrom(const RootSettings& settings, const ProgramPaths& paths,
                                                         const CommandLineSwitches& switches);
std::shared_ptr<DownloadEnvironment> makeDownloadEnvironment(const RootSettings& settings, const ProgramPaths& paths,
                                                             const CommandLineSwitches& switches,
                                                             const std::shared_ptr<EngineServices>& services);
// The upload workers' shared settings; their record's service folder holds
// the Options FTP account (the service's FTP server).
std::shared_ptr<UploadEnvironment> makeUploadEnvironment(const RootSettings& settings, const ProgramPaths& paths,
                                                         const CommandLineSwitches& switches,
                                                         const std::shared_ptr<EngineServices>& services);
QuorvaneClientSettings quorvaneClientSettings(const RootSettings& settings, const ProgramPaths& paths,
                                              const EngineIdentity& identity, const CommandLineSwitches& switches);
SocketLinkSettings socketLinkSettingsFrom(const RootSettings& settings);
// The permission bits of the files made for others to read (profile section
// "Files", "deliverymode", octal, default 0644); a value that is not octal
// permission bits is logged and the default taken.
mode_t deliveryModeFrom(const platform::IniProfile& profile);
// The reply size cap and total time-out of Quorvane requests from the
// profile (section "Limits": "maxreplymb", "quorvanetotalseconds").
void readReplyLimits(const platform::IniProfile& profile, QuorvaneEndpoint& endpoint);
