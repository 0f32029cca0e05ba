#include "textio/current_directory.h"

#include <windows.h>

namespace quorlin {

std::string currentDirectoryName() {
  const DWORD room = GetCurrentDirectoryW(0, nullptr);
  if (room == 0) return {};
  std::wstring name(room, L'\0');
  const DWORD length = GetCurrentDirectoryW(room, name.data());
  if (length == 0 || length >= room) return {};
  // In the ANSI code page, as the system's messages that the diagnostic
  // gives beside it (FormatMessageA).
  const int size = WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(length), nullptr, 0, nullptr,
                                       nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, name.data(), static_cast<int>(length), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace quorlin
