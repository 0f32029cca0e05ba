// What the process sets up before the run touches any file, and how the
// host spells the options it reads.
//
// One implementation per platform: process_start_posix.cpp,
// process_start_win32.cpp.
#pragma once

#include "app/command_line.h"
#include "news/text_census.h"

namespace quorlin {

// Makes the process safe to run whatever state its parent left it in:
// - standard input, output and error are open (onto the null device where
//   they were closed), so no file the run opens can take their place and
//   receive the status lines or the report;
// - a reader of standard output that has gone, or a limit on the size of
//   files, makes the write fail instead of ending the process, so the run
//   ends in its report ("Disk full" with what fitted) as always.
void prepareProcess();

// The spelling of options on this host: kPosix, or kDos where `/?` asks
// for help too.
CommandLineStyle hostCommandLineStyle();

// The tools the warnings name as the way out on this host.
AdviceStyle hostAdviceStyle();

}  // namespace quorlin
