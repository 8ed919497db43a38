// Which file in work a worker takes next. The files of one state are grouped
// by their current action (ActiveFiles), and the files of a group share their
// action, so one look at each group's first file stands for all of them.
#pragma once

class ActiveFiles;
class File;

// The file of `state` whose current action has the highest priority (first
// in list order among equals). Files of a stopped flow or a deactivated
// folder are skipped; a file without current action counts with priority 1
// and only when `allowWithoutAction`. Priorities, stopped flows and
// deactivated folders are read as they are now, so an edited action or a
// restarted flow counts at once. Null for a state outside 0 to 20. Under the
// active-files lock.
File* nextActiveFile(const ActiveFiles& list, int state, bool allowWithoutAction);
