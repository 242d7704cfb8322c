#include "store/file_io.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "base/utf8.hpp"
#include "base/wipe.hpp"

#include "base/handles_win.hpp"

namespace mv::store {
namespace {

using base::FileHandle;

bool WriteAll(HANDLE h, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 20));
    if (!WriteFile(h, content.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

// Creates the file and writes it whole; a file it created but could not fill is removed again.
bool WriteNew(const std::string& path, const std::string& content, DWORD disposition) {
  FileHandle file(CreateFile(base::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const bool written = WriteAll(file.Get(), content) && FlushFileBuffers(file.Get());
  if (file.Close() && written) return true;
  DeleteFile(base::Wide(path).c_str());
  return false;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  FileHandle file(CreateFile(base::Wide(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  // The bytes go straight into one block sized from the file, a byte more to see its end: no
  // buffer on the stack, and no block left behind by a growing text, keeps a password or a key.
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
      static_cast<std::uint64_t>(size.QuadPart) >= SIZE_MAX / 2) {
    return std::nullopt;
  }
  std::string content;
  base::ResizeWiped(content, static_cast<std::size_t>(size.QuadPart) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == content.size()) base::ResizeWiped(content, content.size() * 2);  // it grew
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 20));
    if (!ReadFile(file.Get(), content.data() + done, chunk, &got, nullptr)) {
      base::Wipe(content);
      return std::nullopt;
    }
    if (got == 0) break;
    done += got;
  }
  content.resize(done);
  return content;
}

bool ReplaceFileContent(const std::string& path, const std::string& content) {
  const std::string fresh = path + ".new";
  if (!WriteNew(fresh, content, CREATE_ALWAYS)) return false;
  const std::wstring wideFresh = base::Wide(fresh);
  if (!MoveFileEx(wideFresh.c_str(), base::Wide(path).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFile(wideFresh.c_str());
    return false;
  }
  return true;
}

bool CreateNewFile(const std::string& path, const std::string& content) {
  return WriteNew(path, content, CREATE_NEW);
}

FileSize SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesEx(base::Wide(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileSize::Missing
                                                                          : FileSize::NotEmpty;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileSize::NotEmpty;
  return data.nFileSizeHigh == 0 && data.nFileSizeLow == 0 ? FileSize::Empty : FileSize::NotEmpty;
}

}  // namespace mv::store
