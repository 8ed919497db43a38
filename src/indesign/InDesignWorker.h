// The InDesign worker in this program: its environment from the program's
// paths, Vandrel.ini and the settings file, its place in the scheduler's
// InDesign slot (started only while the configuration needs it) and the wake
// hook of the InDesign file queue.
#pragma once

#include "engine/socket/SocketRequestRecords.h"
#include "indesign/CInDesign.h"

#include <functional>
#include <memory>

class FlowModel;
struct ProgramPaths;
class WorkerRegistry;

namespace platform {
class IniProfile;
}

// The stand-in beside the program, its socket folder in the temp folder;
// the program's fonts folder "<adobehome>/Fonts/Vandrel/" (Vandrel.ini
// "Settings", "adobehome", default "<program folder>/Adobe"); the font
// library in the settings' `indesignfonts`, its index in "DB files".
InDesignEnvironment inDesignEnvironmentFor(const ProgramPaths& paths, const platform::IniProfile& profile,
                                           std::shared_ptr<EngineServices> services);

// Puts the worker into the InDesign slot (a pass starts it while `wanted`
// says so) and lets the InDesign queue of its engine's model wake it (none
// without services); the unregistering takes both away again (the wake from
// `model`'s table).
std::shared_ptr<CInDesign> registerInDesignWorker(WorkerRegistry& registry, InDesignEnvironment environment,
                                                  std::function<bool()> wanted);
void unregisterInDesignWorker(WorkerRegistry& registry, FlowModel& model, const CInDesign& worker);
// The worker takes the InDesign settings as the settings file holds them now
// (after the Options; processing, and with it the worker, is stopped).
void reloadInDesignSettings(CInDesign& worker);

// The socket link's handler of "indesign" requests, served by `worker`: the
// stored items of the program, previews in the socket temp folder, the
// activation folder of the settings.
SocketRequestRecords::InDesignHandler inDesignSocketHandler(std::weak_ptr<CInDesign> worker, const ProgramPaths& paths,
                                                            std::shared_ptr<EngineServices> services);
