#include <gtest/gtest.h>

#include <string>

#include "app/program_dir.h"

namespace {

std::string DirectoryOf(const std::string &commandLine) {
  char out[CommandLineBufferSize];
  ProgramDirectoryFromCommandLine(commandLine.c_str(), out);
  return out;
}

struct Case {
  const char *commandLine;
  const char *directory;
};

// Literals are code page 932: ソ is 83 5C and 表 is 95 5C, both ending in a backslash byte.
const Case cases[] = {
    {"\"C:\\Games\\Kirelo\\start.exe\"", "C:\\Games\\Kirelo"},
    {"C:\\start.exe", "C:\\"},
    {"\"C:\\start.exe\"", "C:\\"},
    {"start.exe", ""},
    {"\\start.exe", ""},
    {"", ""},
    {"C:\\G\\start.exe D:\\save", "C:\\G\\start.exe D:\\"},  // arguments count
    {"\"C:\\ソフト\\start.exe\"", "C:\\ソフト"},
    {"\"C:\\Games\\ソ.exe\"", "C:\\Games"},
    {"C:\\表\\表.exe", "C:\\表"},
    {"\"D:\\ゲーム\\表示\\kirelo.exe\" -x", "D:\\ゲーム\\表示"},
    {"表.exe", ""},
};

TEST(ProgramDirectory, FromCommandLine) {
  for (const Case &c : cases) EXPECT_EQ(DirectoryOf(c.commandLine), c.directory) << c.commandLine;
}

TEST(ProgramDirectory, CommandLineThatDoesNotFitGivesNoDirectory) {
  std::string tail(2000, 'a');
  EXPECT_EQ(DirectoryOf("C:\\Games\\start.exe " + tail), "");
  std::string justFits = "C:\\G\\" + std::string(CommandLineBufferSize - 1 - 5, 'b');
  EXPECT_EQ(DirectoryOf(justFits), "C:\\G");
  EXPECT_EQ(DirectoryOf(justFits + "c"), "");
}

TEST(ProgramDirectory, NullCommandLine) {
  char out[CommandLineBufferSize] = "stale";
  ProgramDirectoryFromCommandLine(nullptr, out);
  EXPECT_STREQ(out, "");
}

}  // namespace
