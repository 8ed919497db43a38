// The start-up trace of the in-memory size of the records the engine keeps
// most of (one "sizeof" line each, in a fixed order that readers of old
// traces compare).
#pragma once

void traceRecordSizes();
