// The channels' one contact with the files of the host.
//
// TextInput and TextOutput keep the rules (the blocks, the line ends, when
// the old contents are cut); this layer only opens, moves bytes and closes.
// Each call either does all of its work or hands back the error number its
// failure maps to, a row of the failure table, so that a channel can release
// what it must before it raises. One implementation per platform:
// host_file_posix.cpp, host_file_win32.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textio/error_messages.h"

namespace quorlin {

// What a call below returns when it did its work.
inline constexpr ErrorNumber kNoError = 0;

// An open file of the host (a descriptor on POSIX systems, a handle on
// Windows, where -1 is INVALID_HANDLE_VALUE), or none.
struct HostFile {
  std::intptr_t handle = -1;
  bool isOpen() const { return handle != -1; }
};

// Opens the existing file `name` of the current directory, found whatever
// its letter case, for reading only and without a lock. Never creates one.
ErrorNumber openForReading(std::string_view name, HostFile& file);

// The same for a name kept by the caller, handed to the host as it lies: a
// file opened again for every article (Head.Ans) is spared a copy of its
// name each time. Fails exactly as openForReading does.
ErrorNumber reopenForReading(const std::string& name, HostFile& file);

// Opens the file `name` of the current directory, found whatever its letter
// case, for writing, without a lock and keeping its contents; a missing one
// is created with its name in capitals and ordinary attributes. A name that
// is a link to nothing is not created through.
ErrorNumber openForWriting(std::string_view name, HostFile& file);

// The same for a file that exists, found whatever its letter case; none is
// ever created: when there is no such file, `file` stays closed and the
// call succeeds.
ErrorNumber openExistingForWriting(std::string_view name, HostFile& file);

// Up to `size` bytes into `buffer` in one read; `got` is 0 at the physical
// end of the file.
ErrorNumber readBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got);

// The same as openForReading and readBlock, for the readings beside the
// compile: News.Ans read back for a rendition or shown by the preview.
// The compile's own calls are kept to the compile alone.
ErrorNumber openForShowing(std::string_view name, HostFile& file);
ErrorNumber readShownBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got);

// All `size` bytes of `data`. A disk that takes no more gives "Disk full";
// the bytes it took stay in the file.
ErrorNumber writeBlock(HostFile file, const void* data, std::size_t size);

// Cuts the file to length zero.
ErrorNumber cutToZero(HostFile file);

// Releases the file; `file` is closed afterwards whatever the outcome.
ErrorNumber closeFile(HostFile& file);

// What an open file is: a regular file holds contents that can be cut; a
// directory holds no text; anything else (a device, a pipe) is a stream
// that is read or written as it is.
enum class FileKind { kRegular, kDirectory, kOther };

// Which file of the host a file is: a node on a device (POSIX), a file index
// on a volume (Windows). Two files are one and the same exactly when both
// parts are equal, whatever names or links led to each; the same node
// number on another device is another file. An open file keeps its
// identity. Every comparison of files goes through this one ==.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t node = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The kind of the open file `file`, and with `identity`, which file it is.
ErrorNumber kindOf(HostFile file, FileKind& kind, FileIdentity* identity = nullptr);

// Whether the entry `name` of the current directory, found whatever its
// letter case and followed through links, is the file `identity`: `names`
// is false when there is no such entry, or it leads to no file. The entry
// is examined, not opened. When that cannot be told (the name is not there
// as written and the directory cannot be listed, or the entry cannot be
// examined), hands back the error number that failure maps to, with
// `names` false: the entry may be that file all the same.
ErrorNumber namesFile(std::string_view name, const FileIdentity& identity, bool& names);

// A new file made to take the place of a file in one step: written in
// full, flushed to the disk, then renamed over the old one, so that a
// reader of that name finds either the old file whole or the new one whole.
struct Replacement {
  std::string target;     // the path renamed over: the name found, or where its link leads
  std::string temporary;  // the new file, in the target's directory
  // The permissions the new file takes at the end, just before it is
  // renamed (POSIX); until then only its owner may read or write it.
  int mode = -1;
  // Set when the replacement could not begin for a cause that a write in
  // place does not meet (the owner, group or attributes could not be
  // given, the file is a mount point, another user's in a sticky
  // directory, or held open by a program that does not share its
  // deletion): the file itself may still be written.
  bool inPlaceInstead = false;
};

// Makes the new file for replacing the entry `name` of the current
// directory (found whatever its letter case; a missing one is replaced by
// the name in capitals), empty and open for writing into `file`. It is
// made readable and writable by its owner alone, and given the old file's
// owner and group, its extended attributes (POSIX ACLs among them) and the
// file flags that can be set on it; the old file's permissions it takes
// only at finishReplacement. A missing file's replacement takes what a new
// file takes. A symbolic link is followed: its target is replaced and the
// link stays. Leftovers of earlier runs that were killed (new files by the
// same naming whose run is gone) are removed first.
// From this call until the replacement is finished or abandoned, a signal
// that ends the process removes the new file (removeUnfinishedFiles).
// Returns false, with nothing made and `why` saying why in a few words,
// where one step cannot replace the file safely: it is not a regular file
// (a device, a pipe), it has other names (hard links) that would keep the
// old contents, it is a mount point of its own (a bind mount), its
// directory is sticky and the file is another user's, its directory takes
// no new file, or the new file cannot be given the old one's owner, group
// or attributes (that would widen or narrow who may read the news).
bool beginReplacement(std::string_view name, Replacement& replacement, HostFile& file, std::string& why);

// Gives `file` its final permissions, flushes it to the disk, closes it and
// renames the new file over the target. On a failure the new file is removed, the target is left as it
// was, and `file` is closed.
ErrorNumber finishReplacement(HostFile& file, const Replacement& replacement);

// Closes `file` when it is open and removes the new file; the target stays
// as it was.
void abandonReplacement(HostFile& file, const Replacement& replacement);

// Where a path leads, told without opening anything: for telling whether
// two names are one file, also before either file exists.
struct PathPlace {
  bool exists = false;               // the path leads to a file, links followed
  FileKind kind = FileKind::kOther;  // when it exists: what that file is
  FileIdentity file;                 // and which file
  bool directoryExists = false;      // the directory holding the last part of the path
  FileIdentity directory;            // which directory that is
  std::string lastPart;              // the path's last part: the name in that directory
};

// Where `path` leads, as written (relative to the current directory or
// absolute; no search by letter case). A look that fails counts as leading
// nowhere.
PathPlace placeOf(std::string_view path);

// As beginReplacement, for the file at `path` as written (relative to the
// current directory or absolute; no search by letter case, and a missing
// file is made by that very name), for files the run makes beside
// News.Ans. A symbolic link is followed; a file with other names is
// replaced all the same (they keep the old file). Returns false, with
// nothing made and `why` in a few words ("Permission denied", "it is a
// directory"), when the path leads to no regular file or its directory
// takes no new file.
bool beginReplacementAt(std::string_view path, Replacement& replacement, HostFile& file, std::string& why);

// Removes the new file of a replacement under way, if there is one. Safe
// in a signal handler: it only unlinks a path prepared beforehand.
void removeUnfinishedFiles() noexcept;

// The line a signal that ends the run writes to standard error, once the
// new file is removed and the terminal given back: `line` (with its line
// end), such as "quorlin: News.Ans is left as it was"; empty for none.
// Set while a file the run would replace is still as it was.
void noteAtStop(std::string_view line);
// Writes that line, if there is one. Safe in a signal handler.
void tellAtStop() noexcept;

// What openForWriting of `name` would meet, told without opening anything:
// whether the entry (found whatever its letter case, links followed)
// exists, and when it does its kind and identity. When the open would
// fail (the file or its directory refuses the process, a directory of that
// name, a read-only disk, a link to nothing), hands back the error number
// that failure maps to.
ErrorNumber examineForWriting(std::string_view name, bool& exists, FileKind& kind, FileIdentity& identity);

// The host's own words for the last call above that failed on this thread
// ("No such file or directory"); empty before any failure. Read on the
// failure path only, for the diagnostic that follows the report.
std::string lastHostErrorText();

// The name of the entry of the current directory that matches `name`
// whatever its letter case, into `found`: `name` itself when it exists as
// written, otherwise the first matching entry in byte order; empty when
// none matches. When the directory cannot be listed, whether such an entry
// exists is not known: hands back the error number that failure maps to,
// with `found` empty.
ErrorNumber findEntry(std::string_view name, std::optional<std::string>& found);

}  // namespace quorlin
