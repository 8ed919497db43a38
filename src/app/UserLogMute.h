// While muted, lines for the user log (Vandrel.log) are dropped: a settings
// read that takes too long stops filling it until the read ends.
#pragma once

void setUserLogMuted(bool muted);
bool userLogMuted();
