#include <gtest/gtest.h>

#include <string>

#include "save/save_path.h"

TEST(SaveFolder, ComposedWithExactlyOneBackslashEach) {
  const struct {
    const char *documents;
    const char *folder;
    const char *tessaline;
  } cases[] = {
      {"C:\\Users\\ken\\Documents", "C:\\Users\\ken\\Documents\\Tessaline\\Kirelo\\", "C:\\Users\\ken\\Documents\\Tessaline"},
      {"D:\\", "D:\\Tessaline\\Kirelo\\", "D:\\Tessaline"},
      // 表 ends in the byte 0x5C: it is a character, not a separator.
      {"C:\\Users\\表", "C:\\Users\\表\\Tessaline\\Kirelo\\", "C:\\Users\\表\\Tessaline"},
      {"C:\\ドキュメント\\", "C:\\ドキュメント\\Tessaline\\Kirelo\\", "C:\\ドキュメント\\Tessaline"},
      // A failed documents lookup: the folders at the root of the current drive.
      {"", "\\Tessaline\\Kirelo\\", "\\Tessaline"},
  };
  for (const auto &c : cases) {
    char folder[SavePathSize], tessaline[SavePathSize];
    EXPECT_TRUE(ComposeSaveFolder(c.documents, folder, tessaline)) << c.documents;
    EXPECT_STREQ(folder, c.folder);
    EXPECT_STREQ(tessaline, c.tessaline);
  }
}

TEST(SaveFolder, TooLongMeansTheProgramsDirectory) {
  const size_t suffix = std::string("\\Tessaline\\Kirelo\\").size();
  std::string fits = "C:\\" + std::string(SaveFolderMaxLength - suffix - 3, 'a');
  char folder[SavePathSize], tessaline[SavePathSize];
  ASSERT_TRUE(ComposeSaveFolder(fits.c_str(), folder, tessaline));
  EXPECT_EQ(std::string(folder).size(), size_t(SaveFolderMaxLength));
  // Every file name and its temporary twin still fit a path buffer.
  char path[SavePathSize];
  EXPECT_TRUE(ComposeSavePath(folder, "KIRE1019.SAV", path));
  EXPECT_LE(std::string(path).size() + 4, size_t(SavePathSize - 1));

  std::string tooLong = fits + "a";
  EXPECT_FALSE(ComposeSaveFolder(tooLong.c_str(), folder, tessaline));
  EXPECT_STREQ(folder, "");
  EXPECT_FALSE(ComposeSaveFolder(std::string(600, 'x').c_str(), folder, tessaline));
  EXPECT_STREQ(folder, "");
}

TEST(SaveFolder, PathIsFolderThenName) {
  char path[SavePathSize];
  EXPECT_TRUE(ComposeSavePath("C:\\S\\", "KIRESYS.SAV", path));
  EXPECT_STREQ(path, "C:\\S\\KIRESYS.SAV");
  EXPECT_TRUE(ComposeSavePath("", "KIRELO.ID", path));
  EXPECT_STREQ(path, "KIRELO.ID");
  EXPECT_FALSE(ComposeSavePath(std::string(250, 'f').c_str(), "KIRE0001.BMP", path));
  EXPECT_STREQ(path, "");
}

TEST(SaveFolder, EndsWithBackslashByCharacters) {
  EXPECT_TRUE(EndsWithBackslash("C:\\"));
  EXPECT_FALSE(EndsWithBackslash("C:\\表"));
  EXPECT_TRUE(EndsWithBackslash("C:\\表\\"));
  EXPECT_FALSE(EndsWithBackslash(""));
}
