#include "textio/host_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "textio/file_names.h"
#include "textio/host_error.h"

namespace quorlin {
namespace {

// Nobody is locked out: the board may show News.Ans, or an editor hold
// News.TXT, while the compile runs.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The names are the system's own ASCII literals, which the file system
// itself matches whatever their letter case, or paths from the command
// line, which the C runtime gives in the ANSI code page.
std::wstring wide(std::string_view name) {
  if (name.empty()) return {};
  const int size = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), out.data(), size);
  return out;
}

HostFile hostFile(HANDLE handle) { return HostFile{reinterpret_cast<std::intptr_t>(handle)}; }
HANDLE handleOf(HostFile file) { return reinterpret_cast<HANDLE>(file.handle); }

// The code of the last failure, for lastHostErrorText.
thread_local DWORD lastFailure = NO_ERROR;

// Every failure of this layer leaves here.
ErrorNumber lastError(FileOperation op) {
  lastFailure = GetLastError();
  return errorFromHost(static_cast<int>(lastFailure), op);
}

HANDLE openExisting(std::string_view name, DWORD access) {
  return CreateFileW(wide(name).c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// The opening and the reading of a file to read, inlined in each public
// form of them: the compile's own (openForReading, readBlock) and the one
// for readings beside it (openForShowing, readShownBlock), so that the
// compile's has one caller and the compiler fits it to that one. The two
// forms are the same code, which GCC would fold into one again.
#if __has_cpp_attribute(gnu::no_icf)
#define KEPT_APART [[gnu::no_icf]]
#else
#define KEPT_APART
#endif
[[gnu::always_inline]] inline ErrorNumber openReading(std::string_view name, HostFile& file) {
  HANDLE handle = openExisting(name, GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    // A directory opens only as one. Opened so, it is refused by the
    // channel as the directory it is, as on other hosts, rather than with
    // the bare refusal of access.
    const DWORD attributes = GetFileAttributesW(wide(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      handle = CreateFileW(wide(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) SetLastError(ERROR_ACCESS_DENIED);
  }
  if (handle == INVALID_HANDLE_VALUE) return lastError(FileOperation::kOpenForReading);
  file = hostFile(handle);
  return kNoError;
}

[[gnu::always_inline]] inline ErrorNumber readFrom(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
  DWORD n = 0;
  if (!ReadFile(handleOf(file), buffer, static_cast<DWORD>(size), &n, nullptr)) {
    if (GetLastError() != ERROR_HANDLE_EOF && GetLastError() != ERROR_BROKEN_PIPE) {
      return lastError(FileOperation::kRead);
    }
    n = 0;
  }
  got = n;
  return kNoError;
}

}  // namespace

ErrorNumber openForReading(std::string_view name, HostFile& file) { return openReading(name, file); }

ErrorNumber reopenForReading(const std::string& name, HostFile& file) { return openReading(name, file); }

KEPT_APART ErrorNumber openForShowing(std::string_view name, HostFile& file) { return openReading(name, file); }


ErrorNumber openForWriting(std::string_view name, HostFile& file) {
  // OPEN_EXISTING, never TRUNCATE_EXISTING: the old contents stay until the
  // channel cuts them. Only a name that is not there at all is created, in
  // capitals, and only if it is still not there.
  HANDLE handle = openExisting(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
    handle = CreateFileW(wide(upperCased(name)).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
      handle = openExisting(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES);
    }
  }
  if (handle == INVALID_HANDLE_VALUE) return lastError(FileOperation::kOpenForWriting);
  file = hostFile(handle);
  return kNoError;
}

ErrorNumber openExistingForWriting(std::string_view name, HostFile& file) {
  const HANDLE handle = openExisting(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return kNoError;
    return lastError(FileOperation::kOpenForWriting);
  }
  file = hostFile(handle);
  return kNoError;
}

ErrorNumber readBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
  return readFrom(file, buffer, size, got);
}

KEPT_APART ErrorNumber readShownBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
  return readFrom(file, buffer, size, got);
}

ErrorNumber writeBlock(HostFile file, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD put = 0;
    if (!WriteFile(handleOf(file), bytes, static_cast<DWORD>(size), &put, nullptr)) {
      return lastError(FileOperation::kWrite);
    }
    // A disk that takes nothing more is full; a short write goes on with
    // the rest, which then meets the real cause.
    if (put == 0) {
      lastFailure = ERROR_DISK_FULL;
      return kDiskFull;
    }
    bytes += put;
    size -= put;
  }
  return kNoError;
}

ErrorNumber cutToZero(HostFile file) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) || !SetEndOfFile(handleOf(file))) {
    return lastError(FileOperation::kWrite);
  }
  return kNoError;
}

ErrorNumber closeFile(HostFile& file) {
  if (!file.isOpen()) return kNoError;
  const HANDLE handle = handleOf(file);
  file = HostFile{};
  return CloseHandle(handle) ? kNoError : lastError(FileOperation::kWrite);
}

namespace {

// What an open handle is, and which file: the one place a file's identity
// is taken from what the host tells of it, for an open channel and for an
// entry examined alike. Fails with the code of the call that failed.
bool identify(HANDLE handle, FileKind& kind, FileIdentity& identity) {
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return false;
  if (type != FILE_TYPE_DISK) {
    kind = FileKind::kOther;  // the console, a pipe, NUL or another device
    // A device has no file index: each open handle counts as a file of
    // its own, so no two ever compare as one.
    identity = {~std::uint64_t{0}, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle))};
    return true;
  }
  // One file is one file index on one volume, whatever names or links
  // lead to it.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kDirectory : FileKind::kRegular;
  identity = {info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

}  // namespace

ErrorNumber kindOf(HostFile file, FileKind& kind, FileIdentity* identity) {
  FileIdentity found;
  if (!identify(handleOf(file), kind, found)) return lastError(FileOperation::kRead);
  if (identity != nullptr) *identity = found;
  return kNoError;
}

namespace {

// Whether a failed look at a name means that it leads to no file at all:
// nothing there, a link to nothing, a loop of links. Any other failure
// leaves open what it leads to.
bool leadsNowhere(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
         code == ERROR_CANT_RESOLVE_FILENAME;
}

}  // namespace

ErrorNumber namesFile(std::string_view name, const FileIdentity& identity, bool& names) {
  names = false;
  // No access to the contents is asked for, so no program's lock or
  // sharing mode is in the way; a directory is examined too.
  const HANDLE examined = CreateFileW(wide(name).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (examined == INVALID_HANDLE_VALUE) {
    return leadsNowhere(GetLastError()) ? kNoError : lastError(FileOperation::kRead);
  }
  FileKind kind = FileKind::kOther;
  FileIdentity entry;
  const ErrorNumber unknown = identify(examined, kind, entry) ? kNoError : lastError(FileOperation::kRead);
  CloseHandle(examined);
  names = unknown == kNoError && entry == identity;
  return unknown;
}

namespace {

// The new file of the replacement under way, for the control handler to
// remove: the path is written before `set`, and `set` cleared before the
// path is reused.
struct UnfinishedFile {
  wchar_t path[MAX_PATH + 1] = {};
  std::atomic<bool> set{false};
};
UnfinishedFile unfinished;

std::string systemWords(DWORD code) {
  lastFailure = code;
  return lastHostErrorText();
}


// Whether `name` is a new file of a replacement of `base` ("." base "."
// pid ["-" n] ".new"), and if so the process number in it.
bool isReplacementName(std::string_view name, std::string_view base, DWORD& pid) {
  if (name.size() < base.size() + 7 || name[0] != '.' || !name.ends_with(".new")) return false;
  if (!equalFolded(name.substr(1, base.size()), base) || name[base.size() + 1] != '.') return false;
  const std::string_view rest = name.substr(base.size() + 2, name.size() - base.size() - 6);
  const std::size_t dash = rest.find('-');
  const std::string_view number = rest.substr(0, dash);
  auto digits = [](std::string_view part) {
    return !part.empty() && part.size() < 10 && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(number) || (dash != std::string_view::npos && !digits(rest.substr(dash + 1)))) return false;
  pid = static_cast<DWORD>(std::stoul(std::string(number)));
  return true;
}

// Whether the process `pid` is running.
bool running(DWORD pid) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return alive;
}

// Removes the new files a killed run left beside `base` under `prefix`:
// those whose process is gone, or is this one (wine gives every run the
// same number), which has made none yet.
void removeLeftovers(const std::string& prefix, const std::string& base) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileExW(wide(prefix + "." + base + ".*.new").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name8;
    bool plain = true;
    for (const wchar_t* c = entry.cFileName; *c; ++c) {
      if (*c > 0x7F) plain = false;
      name8 += static_cast<char>(*c);
    }
    DWORD pid = 0;
    if (!plain || !isReplacementName(name8, base, pid)) continue;
    if (pid != GetCurrentProcessId() && running(pid)) continue;
    DeleteFileW(wide(prefix + name8).c_str());
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// Makes the new file for `prefix` + `base` (leftovers removed first), with
// the attributes `kept`: the process's number, and another number after it
// while a file by that name is there. INVALID_HANDLE_VALUE, with the last
// error set, when none can be made.
HANDLE makeTemporary(const std::string& prefix, const std::string& base, DWORD kept, std::string& temporary) {
  removeLeftovers(prefix, base);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temporary = prefix + "." + base + "." + std::to_string(GetCurrentProcessId()) +
                (attempt > 0 ? "-" + std::to_string(attempt) : std::string()) + ".new";
    const std::wstring path = wide(temporary);
    if (path.size() > MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return INVALID_HANDLE_VALUE;
    }
    path.copy(unfinished.path, MAX_PATH);
    unfinished.path[path.size()] = L'\0';
    unfinished.set = true;
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      CREATE_NEW, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD code = GetLastError();
    unfinished.set = false;
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      SetLastError(code);
      return INVALID_HANDLE_VALUE;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// Whether another program holds `target` open without sharing its
// deletion, which the rename over it needs: the program's words then.
std::string heldOpen(const std::string& target, const std::string& shown) {
  const HANDLE probe = CreateFileW(wide(target).c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return {};
  }
  if (GetLastError() != ERROR_SHARING_VIOLATION) return {};
  return shown + " is held open by another program (the board) that does not share its deletion, so no "
                 "other file may take its name";
}

}  // namespace

bool beginReplacement(std::string_view name, Replacement& replacement, HostFile& file, std::string& why) {
  const std::string asGiven(name);
  std::optional<std::string> found;
  findEntry(name, found);
  const std::string target = found ? *found : upperCased(name);
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (found) {
    attributes = GetFileAttributesW(wide(target).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      why = "cannot look at " + asGiven + ": " + systemWords(GetLastError());
      return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      why = asGiven + " is a directory, which cannot be replaced by another file";
      return false;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      why = asGiven + " is a symbolic link, which the replacement would put a file in place of";
      return false;
    }
    const HANDLE examined = CreateFileW(wide(target).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (examined == INVALID_HANDLE_VALUE) {
      why = "cannot look at " + asGiven + ": " + systemWords(GetLastError());
      return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = GetFileType(examined) == FILE_TYPE_DISK;
    const bool known = disk && GetFileInformationByHandle(examined, &info);
    CloseHandle(examined);
    if (!disk) {
      why = asGiven + " is a device, which cannot be replaced by another file";
      return false;
    }
    if (known && info.nNumberOfLinks > 1) {
      const DWORD others = info.nNumberOfLinks - 1;
      why = asGiven + " has " + std::to_string(others) +
            (others == 1 ? " other name (a hard link)" : " other names (hard links)") +
            ", which would keep the old news";
      return false;
    }
  }
  if (found) {
    why = heldOpen(target, asGiven);
    replacement.inPlaceInstead = !why.empty();
    if (!why.empty()) return false;
  }
  // Beside it, in the current directory: the names are the system's own.
  // The attributes it had (hidden, archive), never read-only: such a file
  // was refused for writing.
  const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  std::string temporary;
  const HANDLE handle = makeTemporary("", target, kept, temporary);
  if (handle == INVALID_HANDLE_VALUE) {
    unfinished.set = false;
    why = "its directory takes no new file: " + systemWords(GetLastError());
    return false;
  }
  replacement.target = target;
  replacement.temporary = temporary;
  file = hostFile(handle);
  return true;
}

ErrorNumber finishReplacement(HostFile& file, const Replacement& replacement) {
  const HANDLE handle = handleOf(file);
  file = HostFile{};
  DWORD failed = FlushFileBuffers(handle) ? NO_ERROR : GetLastError();
  if (!CloseHandle(handle) && failed == NO_ERROR) failed = GetLastError();
  if (failed == NO_ERROR &&
      !MoveFileExW(wide(replacement.temporary).c_str(), wide(replacement.target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failed = GetLastError();
  }
  if (failed != NO_ERROR) {
    DeleteFileW(wide(replacement.temporary).c_str());
    unfinished.set = false;
    lastFailure = failed;
    return errorFromHost(static_cast<int>(failed), FileOperation::kWrite);
  }
  unfinished.set = false;
  return kNoError;
}

void abandonReplacement(HostFile& file, const Replacement& replacement) {
  if (file.isOpen()) {
    CloseHandle(handleOf(file));
    file = HostFile{};
  }
  DeleteFileW(wide(replacement.temporary).c_str());
  unfinished.set = false;
}

namespace {

// `path` split after its last '\\', '/' or drive colon: the directory
// ("." for none) and the name.
std::pair<std::string, std::string> splitPath(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/:");
  if (last == std::string_view::npos) return {".", std::string(path)};
  std::string directory(path.substr(0, last + 1));
  if (path[last] == ':') directory += '.';  // "C:name": the current directory of drive C
  return {directory, std::string(path.substr(last + 1))};
}

// Examines `path` without asking for its contents; false when it cannot.
bool examine(const std::wstring& path, FileKind& kind, FileIdentity& identity) {
  const HANDLE examined =
      CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (examined == INVALID_HANDLE_VALUE) return false;
  const bool known = identify(examined, kind, identity);
  CloseHandle(examined);
  return known;
}

}  // namespace

PathPlace placeOf(std::string_view path) {
  PathPlace place;
  place.exists = examine(wide(path), place.kind, place.file);
  auto [directory, lastPart] = splitPath(path);
  // The system drops the dots and spaces that end a name: "News.Ans." and
  // "News.Ans " are News.Ans.
  while (!lastPart.empty() && (lastPart.back() == '.' || lastPart.back() == ' ') && lastPart != "." &&
         lastPart != "..") {
    lastPart.pop_back();
  }
  FileKind kind = FileKind::kOther;
  place.directoryExists = examine(wide(directory), kind, place.directory) && kind == FileKind::kDirectory;
  place.lastPart = std::move(lastPart);
  return place;
}

bool beginReplacementAt(std::string_view path, Replacement& replacement, HostFile& file, std::string& why) {
  const std::string target(path);
  const DWORD attributes = GetFileAttributesW(wide(target).c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      why = "it is a directory, which cannot be replaced by another file";
      return false;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      why = "it is a symbolic link, which the replacement would put a file in place of";
      return false;
    }
    FileKind kind = FileKind::kOther;
    FileIdentity identity;
    if (!examine(wide(target), kind, identity)) {
      why = systemWords(GetLastError());
      return false;
    }
    if (kind != FileKind::kRegular) {
      why = "it is a device, which cannot be replaced by another file";
      return false;
    }
  }
  const auto [directory, base] = splitPath(target);
  if (base.empty()) {
    why = "it names a directory, not a file";
    return false;
  }
  const std::string prefix = directory == "." ? std::string() : target.substr(0, target.size() - base.size());
  if (exists) {
    why = heldOpen(target, "it");
    replacement.inPlaceInstead = !why.empty();
    if (!why.empty()) return false;
  }
  const DWORD kept = exists ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                            : 0;
  std::string temporary;
  const HANDLE handle = makeTemporary(prefix, base, kept, temporary);
  if (handle == INVALID_HANDLE_VALUE) {
    unfinished.set = false;
    why = systemWords(GetLastError());
    return false;
  }
  replacement.target = target;
  replacement.temporary = temporary;
  file = hostFile(handle);
  return true;
}

// The file was made sharing deletion: removed now, it goes once the
// process's handles close as it ends.
void removeUnfinishedFiles() noexcept {
  if (unfinished.set) DeleteFileW(unfinished.path);
}

namespace {

// The line for tellAtStop, written before `set`.
struct StopNote {
  char line[MAX_PATH + 64] = {};
  DWORD size = 0;
  std::atomic<bool> set{false};
};
StopNote stopNote;

}  // namespace

void noteAtStop(std::string_view line) {
  stopNote.set = false;
  if (line.empty()) return;
  const std::size_t size = std::min(line.size(), sizeof stopNote.line);
  std::copy_n(line.data(), size, stopNote.line);
  stopNote.size = static_cast<DWORD>(size);
  stopNote.set = true;
}

void tellAtStop() noexcept {
  if (!stopNote.set) return;
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), stopNote.line, stopNote.size, &put, nullptr);
}

ErrorNumber examineForWriting(std::string_view name, bool& exists, FileKind& kind, FileIdentity& identity) {
  exists = false;
  std::optional<std::string> found;
  findEntry(name, found);
  if (!found) return kNoError;
  const DWORD attributes = GetFileAttributesW(wide(*found).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return lastError(FileOperation::kOpenForWriting);
  // A directory, or a read-only file, refuses a writer.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    lastFailure = ERROR_ACCESS_DENIED;
    return errorFromHost(static_cast<int>(lastFailure), FileOperation::kOpenForWriting);
  }
  if (!examine(wide(*found), kind, identity)) return lastError(FileOperation::kOpenForWriting);
  exists = true;
  return kNoError;
}

std::string lastHostErrorText() {
  if (lastFailure == NO_ERROR) return {};
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      lastFailure, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  LocalFree(text);
  // The system's sentence ends in a full stop and a line end; the
  // diagnostic goes on after the words.
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  if (words.empty()) words = "error " + std::to_string(lastFailure);
  return words;
}

ErrorNumber findEntry(std::string_view name, std::optional<std::string>& found) {
  found.reset();
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileExW(wide(name).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                         nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    return leadsNowhere(GetLastError()) ? kNoError : lastError(FileOperation::kRead);
  }
  FindClose(search);
  std::string name8;
  for (const wchar_t* c = entry.cFileName; *c; ++c) {
    if (*c > 0x7F) return kNoError;  // not one of the system's names
    name8 += static_cast<char>(*c);
  }
  found = std::move(name8);
  return kNoError;
}

}  // namespace quorlin
