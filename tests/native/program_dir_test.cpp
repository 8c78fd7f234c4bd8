#include <gtest/gtest.h>

#include <string>

#include "engine/program_dir.h"

namespace {

std::wstring DirectoryOf(const std::wstring &modulePath) {
  return modulePath.substr(0, ProgramDirectoryLength(modulePath.c_str()));
}

TEST(ProgramDirectory, FromTheModulePath) {
  const struct {
    const wchar_t *path;
    const wchar_t *directory;
  } cases[] = {
      {L"C:\\Games\\Kirelo\\start.exe", L"C:\\Games\\Kirelo"},
      {L"C:\\start.exe", L"C:\\"},
      {L"start.exe", L""},
      {L"\\start.exe", L""},
      {L"", L""},
      // ソ and 表 end in the byte 0x5C in code page 932, é swallows it in a lead-byte
      // walk: as UTF-16 text none of them is anything but a letter.
      {L"C:\\ソフト表\\aソ.exe", L"C:\\ソフト表"},
      {L"C:\\Café\\kirelo.exe", L"C:\\Café"},
      {L"C:\\Spiele\\Über\\à\\kirelo.exe", L"C:\\Spiele\\Über\\à"},
      {L"\\\\server\\share\\game\\kirelo.exe", L"\\\\server\\share\\game"},
  };
  for (const auto &c : cases) EXPECT_EQ(DirectoryOf(c.path), c.directory) << std::wstring(c.path).size();
  EXPECT_EQ(ProgramDirectoryLength(nullptr), 0u);
}

}  // namespace
