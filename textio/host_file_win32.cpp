#include "textio/host_file.h"

#include <windows.h>

#include <utility>

#include "textio/file_names.h"
#include "textio/host_error.h"

namespace quorlin {
namespace {

// Nobody is locked out: the board may show News.Ans, or an editor hold
// News.TXT, while the compile runs.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The names are the system's own ASCII literals; the file system itself
// matches them whatever their letter case.
std::wstring wide(std::string_view name) {
  return std::wstring(name.begin(), name.end());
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

}  // namespace

ErrorNumber openForReading(std::string_view name, HostFile& file) {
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

ErrorNumber readBlock(HostFile file, void* buffer, std::size_t size, std::size_t& got) {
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
