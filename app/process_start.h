// What the process sets up before the run touches any file.
//
// One implementation per platform: process_start_posix.cpp.
#pragma once

namespace quorlin {

// Makes the process safe to run whatever state its parent left it in:
// - standard input, output and error are open (onto the null device where
//   they were closed), so no file the run opens can take their place and
//   receive the status lines or the report;
// - a reader of standard output that has gone, or a limit on the size of
//   files, makes the write fail instead of ending the process, so the run
//   ends in its report ("Disk full" with what fitted) as always.
void prepareProcess();

}  // namespace quorlin
