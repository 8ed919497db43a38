// What the Quorvane client asks of the rest of the engine: the checks that
// follow a new project list, and the release of the files that wait for an
// internal status once the post that sets it went through.
#pragma once

#include <memory>

struct ModelServices;
struct QuorvaneClientSettings;

// Fills the client's `afterNewProjects` and `recordStatus`; they keep
// `services` alive.
void addQuorvaneEngineHooks(QuorvaneClientSettings& settings, std::shared_ptr<ModelServices> services);

// The checks after a new project list, run under the active-files lock while
// the workers are suspended: waiting files of vanished projects fail, both
// item-code lists drop what expired or lost its project, and every file in
// work is checked against its template again (a file that no longer fits goes
// to its fail folder; nothing is deleted). Then the action worker is woken.
void checkAfterNewProjects(ModelServices& services);
