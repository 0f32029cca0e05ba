/*
 * Serves the host file calls from two fixed tables: one of files, holding names and bytes, and one
 * of open slots, each with its own position in a file. A handle's number is an index into the
 * slots, and a slot holds an index into the files, so reads and writes go through both. Names are
 * resolved on opening only; after that a file is known by its place in the table, which also
 * serves as its identity. The tables outlive a run, so a target empties the files before putting
 * in the next input.
 */
#include "tests/host_file_memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "textio/current_directory.h"
#include "textio/file_names.h"
#include "textio/host_file.h"

namespace quorlin {
namespace {

// A few files are all a compile ever sees; their strings keep their room
// from one use to the next.
struct File {
  bool present = false;
  std::string name;
  std::string bytes;
};

struct Open {
  bool inUse = false;
  std::size_t file = 0;
  std::size_t position = 0;
};

std::array<File, 8> files;
std::array<Open, 8> opens;
// Set by a failed openForReading and not reset by later successes.
const char* lastError = "";

File* exactly(std::string_view name) {
  for (File& f : files) {
    if (f.present && f.name == name) return &f;
  }
  return nullptr;
}

// Takes the first free place, dropping the bytes left there by an earlier file; nullptr when all
// eight are taken.
File* make(std::string_view name) {
  for (File& f : files) {
    if (!f.present) {
      f.present = true;
      f.name.assign(name);
      f.bytes.clear();
      return &f;
    }
  }
  return nullptr;
}

// The file `name` stands for, found as the host finds it.
File* lookUp(std::string_view name) {
  if (File* f = exactly(name)) return f;
  std::optional<std::string> found;
  findEntry(name, found);
  return found ? exactly(*found) : nullptr;
}

// The slot is written afresh, so each opening starts at position 0 whatever its last user left.
ErrorNumber openOn(File* f, HostFile& file) {
  for (std::size_t k = 0; k < opens.size(); ++k) {
    if (!opens[k].inUse) {
      opens[k] = Open{true, static_cast<std::size_t>(f - files.data()), 0};
      file = HostFile{static_cast<std::intptr_t>(k)};
      return kNoError;
    }
  }
  return kTooManyFiles;
}

Open& openOf(HostFile file) { return opens[static_cast<std::size_t>(file.handle)]; }

// One directory of one device: a file is its place in the set.
FileIdentity identityOf(std::size_t file) { return {0, file}; }

}  // namespace

ErrorNumber openForReading(std::string_view name, HostFile& file) {
  File* f = lookUp(name);
  if (f == nullptr) {
    lastError = "No such file or directory";
    return kFileNotFound;
  }
  return openOn(f, file);
}

ErrorNumber reopenForReading(const std::string& name, HostFile& file) { return openForReading(name, file); }

// Keeps the bytes of a file already there; emptying it is left to cutToZero. A new "News.Ans" is
// stored as "NEWS.ANS", the name under which find then sees it.
ErrorNumber openForWriting(std::string_view name, HostFile& file) {
  File* f = lookUp(name);
  if (f == nullptr) f = make(upperCased(name));
  if (f == nullptr) return kTooManyFiles;
  return openOn(f, file);
}

// A missing file is no error: `file` is then left as it was.
ErrorNumber openExistingForWriting(std::string_view name, HostFile& file) {
  File* f = lookUp(name);
  return f == nullptr ? kNoError : openOn(f, file);
}

ErrorNumber readBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
  Open& o = openOf(file);
  const std::string& bytes = files[o.file].bytes;
  // At the end of the file `got` is 0 with no error. With 100 bytes and position 96, a read of 64
  // gets 4, the next one 0.
  got = o.position < bytes.size() ? std::min(size, bytes.size() - o.position) : 0;
  std::memcpy(buffer, bytes.data() + o.position, got);
  o.position += got;
  return kNoError;
}

ErrorNumber readShownBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
  return readBlock(file, buffer, size, got);
}

ErrorNumber writeBlock(HostFile file, const void* data, std::size_t size) {
  Open& o = openOf(file);
  std::string& bytes = files[o.file].bytes;
  // Grows the file only when the write passes its end: 5 bytes at position 8 of 10 make it 13
  // long, while bytes beyond a shorter write stay.
  if (bytes.size() < o.position + size) bytes.resize(o.position + size);
  std::memcpy(bytes.data() + o.position, data, size);
  o.position += size;
  return kNoError;
}

// Open positions are not moved back by this.
ErrorNumber cutToZero(HostFile file) {
  files[openOf(file).file].bytes.clear();
  return kNoError;
}

// Frees the slot for the next opening; openCount counts the slots not yet given back here.
ErrorNumber closeFile(HostFile& file) {
  if (!file.isOpen()) return kNoError;
  openOf(file).inUse = false;
  file = HostFile{};
  return kNoError;
}

ErrorNumber kindOf(HostFile file, FileKind& kind, FileIdentity* identity) {
  kind = FileKind::kRegular;
  if (identity != nullptr) *identity = identityOf(openOf(file).file);
  return kNoError;
}

// A name that finds no file gives false, not an error.
ErrorNumber namesFile(std::string_view name, const FileIdentity& identity, bool& names) {
  const File* f = lookUp(name);
  names = f != nullptr && identityOf(static_cast<std::size_t>(f - files.data())) == identity;
  return kNoError;
}

// The fuzz targets compile in place or into nowhere: no file here is ever
// replaced.
bool beginReplacement(std::string_view, Replacement&, HostFile&, std::string& why) {
  why = "the files held in memory are never replaced";
  return false;
}

ErrorNumber finishReplacement(HostFile& file, const Replacement&) { return closeFile(file); }

void abandonReplacement(HostFile& file, const Replacement&) { closeFile(file); }

void removeUnfinishedFiles() noexcept {}

void noteAtStop(std::string_view) {}

void tellAtStop() noexcept {}

// `identity` is filled in only when the file exists.
ErrorNumber examineForWriting(std::string_view name, bool& exists, FileKind& kind, FileIdentity& identity) {
  const File* f = lookUp(name);
  exists = f != nullptr;
  kind = FileKind::kRegular;
  if (f != nullptr) identity = identityOf(static_cast<std::size_t>(f - files.data()));
  return kNoError;
}

std::string lastHostErrorText() { return lastError; }

ErrorNumber findEntry(std::string_view name, std::optional<std::string>& found) {
  found.reset();
  for (const File& f : files) {
    if (!f.present || !equalFolded(f.name, name)) continue;
    if (f.name == name) {
      found = f.name;
      break;
    }
    // Among names differing only in case the smallest in byte order wins, whatever their places:
    // "news.txt" finds "NEWS.TXT" before "News.txt".
    if (!found || f.name < *found) found = f.name;
  }
  return kNoError;
}

// The directory in memory has no name on the host.
std::string currentDirectoryName() { return {}; }

namespace memory_files {

void clear() {
  // Only the flags are dropped, so the strings keep their room.
  for (File& f : files) f.present = false;
}

void put(std::string_view name, std::string_view bytes) {
  File* f = exactly(name);
  if (f == nullptr) f = make(name);
  f->bytes.assign(bytes);
}

// Points at the stored bytes themselves, so copy them before the next clear or put.
const std::string* find(std::string_view name) {
  const File* f = exactly(name);
  return f ? &f->bytes : nullptr;
}

std::size_t openCount() {
  std::size_t n = 0;
  for (const Open& o : opens) n += o.inUse;
  return n;
}

}  // namespace memory_files
}  // namespace quorlin
