#include <gtest/gtest.h>

#include <string>

#include "save/save_path.h"

TEST(SaveFolder, ComposedWithExactlyOneBackslashEach) {
  const struct {
    const wchar_t *documents;
    const wchar_t *folder;
    const wchar_t *tessaline;
  } cases[] = {
      {L"C:\\Users\\ken\\Documents", L"C:\\Users\\ken\\Documents\\Tessaline\\Kirelo\\",
       L"C:\\Users\\ken\\Documents\\Tessaline"},
      {L"D:\\", L"D:\\Tessaline\\Kirelo\\", L"D:\\Tessaline"},
      // Neither 表 (whose code page 932 form ends in 0x5C) nor é is a separator.
      {L"C:\\Users\\表", L"C:\\Users\\表\\Tessaline\\Kirelo\\", L"C:\\Users\\表\\Tessaline"},
      {L"C:\\Users\\José\\Documents", L"C:\\Users\\José\\Documents\\Tessaline\\Kirelo\\",
       L"C:\\Users\\José\\Documents\\Tessaline"},
      {L"C:\\ドキュメント\\", L"C:\\ドキュメント\\Tessaline\\Kirelo\\", L"C:\\ドキュメント\\Tessaline"},
      // A failed documents lookup: the folders at the root of the current drive.
      {L"", L"\\Tessaline\\Kirelo\\", L"\\Tessaline"},
  };
  for (const auto &c : cases) {
    wchar_t folder[SavePathSize], tessaline[SavePathSize];
    EXPECT_TRUE(ComposeSaveFolder(c.documents, folder, tessaline)) << std::wstring(c.documents).size();
    EXPECT_EQ(std::wstring(folder), c.folder);
    EXPECT_EQ(std::wstring(tessaline), c.tessaline);
  }
}

TEST(SaveFolder, TooLongMeansTheProgramsDirectory) {
  const size_t suffix = std::wstring(L"\\Tessaline\\Kirelo\\").size();
  std::wstring fits = L"C:\\" + std::wstring(SaveFolderMaxLength - suffix - 3, L'a');
  wchar_t folder[SavePathSize], tessaline[SavePathSize];
  ASSERT_TRUE(ComposeSaveFolder(fits.c_str(), folder, tessaline));
  EXPECT_EQ(std::wstring(folder).size(), size_t(SaveFolderMaxLength));
  // Every file name and its temporary twin still fit a path buffer.
  wchar_t path[SavePathSize];
  EXPECT_TRUE(ComposeSavePath(folder, "KIRE1019.SAV", path));
  // The folder already ends in a backslash, so a twelve-character name after the longest folder
  // leaves room for exactly the temporary suffix and the terminator: SaveFolderMaxLength + 12 +
  // TempSuffixLength equals SavePathSize - 1.
  EXPECT_EQ(std::wstring(path).size() + TempSuffixLength, size_t(SavePathSize - 1));

  std::wstring tooLong = fits + L"a";
  EXPECT_FALSE(ComposeSaveFolder(tooLong.c_str(), folder, tessaline));
  EXPECT_EQ(std::wstring(folder), L"");
  EXPECT_FALSE(ComposeSaveFolder(std::wstring(600, L'x').c_str(), folder, tessaline));
  EXPECT_EQ(std::wstring(folder), L"");
}

TEST(SaveFolder, PathIsFolderThenName) {
  wchar_t path[SavePathSize];
  const wchar_t *folder = L"C:\\José\\", *file = L"C:\\José\\KIRESYS.SAV";  // outside macros: é has no 932 form
  EXPECT_TRUE(ComposeSavePath(folder, "KIRESYS.SAV", path));
  EXPECT_EQ(std::wstring(path), file);
  EXPECT_TRUE(ComposeSavePath(L"", "KIRELO.ID", path));
  EXPECT_EQ(std::wstring(path), L"KIRELO.ID");
  // Folder and name together are 260 characters here and 259 on the last call: the first is
  // refused and leaves the path empty, the second fits.
  EXPECT_FALSE(ComposeSavePath(std::wstring(248, L'f').c_str(), "KIRE0001.BMP", path));
  EXPECT_EQ(std::wstring(path), L"");
  EXPECT_TRUE(ComposeSavePath(std::wstring(247, L'f').c_str(), "KIRE0001.BMP", path));
}

TEST(SaveFolder, EndsWithBackslash) {
  EXPECT_TRUE(EndsWithBackslash(L"C:\\"));
  EXPECT_FALSE(EndsWithBackslash(L"C:\\表"));
  EXPECT_TRUE(EndsWithBackslash(L"C:\\表\\"));
  EXPECT_FALSE(EndsWithBackslash(L""));
}
