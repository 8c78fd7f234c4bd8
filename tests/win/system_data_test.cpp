#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/engine_api.h"
#include "engine/values.h"
#include "save/file_io.h"
#include "tests/win/faults.h"
#include "save/scramble.h"
#include "tests/common/packed_entries.h"
#include "save/system_data.h"
#include "save/system_data_codec.h"
#include "tests/win/fake_engine.h"
#include "tests/win/test_folder.h"

namespace {

int Load() { return TakeIntValue(HostLoadSystemData(nullptr)); }

// The data of a system or sub file, unscrambled.
std::vector<uint8_t> Unscrambled(std::vector<uint8_t> file, size_t trailer) {
  UnscrambleBuffer(file.data(), int32_t(file.size() - trailer));
  file.resize(file.size() - 4 - trailer);
  return file;
}

class SystemData : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Install();
    LoadedSystemTrailer = LoadedSystemCrc = 0;
    SystemDataRequested = 1;  // the script has called host function 0
  }
  TestSaveFolder folder{"system-data"};
};

}  // namespace

TEST_F(SystemData, WrittenFromTheEngineAndReadBack) {
  fake::variablesBlock = IntegerEntries(256, 40);  // served for both ranges by the fake
  WriteSystemData();
  std::vector<uint8_t> sys = folder.Read("KIRESYS.SAV"), sub = folder.Read("KIRESUB.SAV");
  ASSERT_EQ(sys.size(), 1280u + 8);
  ASSERT_EQ(sub.size(), 1280u + 4);
  EXPECT_EQ(ReadLe32(sys.data() + sys.size() - 4), Crc32(1280, sys.data() + 4));
  EXPECT_EQ(Unscrambled(sys, 4), fake::variablesBlock);
  EXPECT_EQ(Unscrambled(sub, 0), fake::variablesBlock);
  EXPECT_EQ(fake::calls, (std::vector<std::string>{"ARU_GetExternalVariables 0 256 0",
                                                   "ARU_GetExternalVariables 256 4096 0"}));
  // The sub file is shorter than 20480 bytes here: refused, system data applied.
  fake::calls.clear();
  EXPECT_EQ(Load(), 2);
  EXPECT_EQ(fake::calls, std::vector<std::string>{"ARU_SetExternalVariables 0 256 0"});
  ASSERT_EQ(fake::setBlocks.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(fake::setBlocks[0].begin(), fake::setBlocks[0].begin() + 1280),
            fake::variablesBlock);
}

TEST_F(SystemData, NothingWrittenBeforeTheScriptAskedForIt) {
  std::vector<uint8_t> sys = IntegerEntries(256, 0), sub = IntegerEntries(4096, 256);
  std::vector<uint8_t> storedSys = EncodeSystemFile(sys.data(), sys.size(), 77, 0, 0);
  std::vector<uint8_t> storedSub = EncodeSubFile(sub.data(), sub.size(), 78);
  folder.Write("KIRESYS.SAV", storedSys);
  folder.Write("KIRESUB.SAV", storedSub);
  fake::variablesBlock = IntegerEntries(256, 40);
  SystemDataRequested = 0;
  WriteSystemData();
  EXPECT_TRUE(fake::calls.empty());
  EXPECT_EQ(folder.Read("KIRESYS.SAV"), storedSys);
  EXPECT_EQ(folder.Read("KIRESUB.SAV"), storedSub);
  // Whatever host function 0 answers, the stops after it write.
  folder.Remove("KIRESYS.SAV");
  EXPECT_EQ(Load(), 3);
  WriteSystemData();
  EXPECT_EQ(Unscrambled(folder.Read("KIRESYS.SAV"), 4), fake::variablesBlock);
}

TEST_F(SystemData, BothFilesLoaded) {
  std::vector<uint8_t> sys = IntegerEntries(256, 0), sub = IntegerEntries(4096, 256);
  folder.Write("KIRESYS.SAV", EncodeSystemFile(sys.data(), sys.size(), 77, 0, 0));
  folder.Write("KIRESUB.SAV", EncodeSubFile(sub.data(), sub.size(), 78));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(fake::calls, (std::vector<std::string>{"ARU_SetExternalVariables 0 256 0",
                                                   "ARU_SetExternalVariables 256 4096 0"}));
  ASSERT_EQ(fake::setBlocks.size(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(fake::setBlocks[1].begin(), fake::setBlocks[1].begin() + sub.size()), sub);
}

TEST_F(SystemData, SmallestUsableSystemFile) {
  // 252 integers and 4 empty strings: 1272 data bytes, a file of exactly 1280.
  std::vector<uint8_t> sys = IntegerEntries(252, 3);
  for (int i = 0; i < 4; ++i) sys.insert(sys.end(), {2, 0, 0});
  std::vector<uint8_t> file = EncodeSystemFile(sys.data(), sys.size(), 9, 0, 0);
  ASSERT_EQ(file.size(), 1280u);
  folder.Write("KIRESYS.SAV", file);
  EXPECT_EQ(Load(), 2);
  ASSERT_EQ(fake::setBlocks.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(fake::setBlocks[0].begin(), fake::setBlocks[0].begin() + 1272), sys);
}

TEST_F(SystemData, RefusedSystemFiles) {
  std::vector<uint8_t> good = IntegerEntries(256, 0);
  std::vector<uint8_t> full = EncodeSystemFile(good.data(), good.size(), 5, 0, 0);
  std::vector<uint8_t> stringFirst = good;
  stringFirst[0] = 2;
  const struct {
    const char *what;
    bool exists;
    std::vector<uint8_t> file;
  } cases[] = {
      {"missing", false, {}},
      {"1279 bytes", true, std::vector<uint8_t>(full.begin(), full.begin() + 1279)},
      {"empty", true, {}},
      {"string first", true, EncodeSystemFile(stringFirst.data(), stringFirst.size(), 5, 0, 0)},
  };
  for (const auto &c : cases) {
    fake::Install();
    folder.Remove("KIRESYS.SAV");
    if (c.exists) folder.Write("KIRESYS.SAV", c.file);
    std::vector<uint8_t> sub = IntegerEntries(4096, 0);
    folder.Write("KIRESUB.SAV", EncodeSubFile(sub.data(), sub.size(), 1));
    EXPECT_EQ(Load(), 3) << c.what;
    EXPECT_TRUE(fake::calls.empty()) << c.what;
  }
  EXPECT_NE(LoadedSystemTrailer, 0u);  // the last case was big enough to be measured
}

TEST_F(SystemData, TrailerDifferenceCarriedIntoLaterFiles) {
  std::vector<uint8_t> sys = IntegerEntries(256, 9);
  std::vector<uint8_t> file = EncodeSystemFile(sys.data(), sys.size(), 5, 0, 0);
  file[20] ^= 0xFF;  // damaged, but the first data byte still unscrambles to 1
  folder.Write("KIRESYS.SAV", file);
  EXPECT_EQ(Load(), 2);
  EXPECT_EQ(LoadedSystemTrailer - LoadedSystemCrc, ReadLe32(file.data() + file.size() - 4) - Crc32(1280, file.data() + 4));
  uint32_t difference = LoadedSystemTrailer - LoadedSystemCrc;
  EXPECT_NE(difference, 0u);
  fake::variablesBlock = IntegerEntries(256, 1);
  WriteSystemData();
  std::vector<uint8_t> next = folder.Read("KIRESYS.SAV");
  EXPECT_EQ(ReadLe32(next.data() + next.size() - 4) - Crc32(1280, next.data() + 4), difference);
  // A load that finds no usable file forgets the difference.
  folder.Remove("KIRESYS.SAV");
  EXPECT_EQ(Load(), 3);
  EXPECT_EQ(LoadedSystemTrailer, 0u);
  EXPECT_EQ(LoadedSystemCrc, 0u);
}

TEST_F(SystemData, NothingWrittenWithoutAnIntegerFirst) {
  fake::variablesBlock = {2, 1, 0, 'x', 1, 0, 0, 0, 0};
  WriteSystemData();
  fake::variablesNull = true;
  WriteSystemData();
  EXPECT_FALSE(folder.Exists("KIRESYS.SAV"));
  EXPECT_FALSE(folder.Exists("KIRESUB.SAV"));
}

TEST_F(SystemData, ReportedSizeBeyondTheBlockIsNotRead) {
  fake::variablesBlock = IntegerEntries(3, 0);
  fake::reportedSize = 100000;
  WriteSystemData();
  EXPECT_EQ(folder.Read("KIRESYS.SAV").size(), 15u + 8);
}

// A block longer than the size the engine reports: the files hold the reported bytes,
// never the stale ones past them.
TEST_F(SystemData, OnlyTheReportedBytesAreWritten) {
  std::vector<uint8_t> sys = IntegerEntries(256, 7), sub = IntegerEntries(4096, 300);
  fake::variablesBlock = sys;
  fake::variablesBlock.insert(fake::variablesBlock.end(), 50, 0xEE);
  fake::subBlock = sub;
  fake::subBlock.insert(fake::subBlock.end(), 50, 0xEE);
  fake::reportedSize = DWORD(sys.size());  // both blocks: the system one's size
  WriteSystemData();
  EXPECT_EQ(Unscrambled(folder.Read("KIRESYS.SAV"), 4), sys);
  EXPECT_EQ(Unscrambled(folder.Read("KIRESUB.SAV"), 0), std::vector<uint8_t>(sub.begin(), sub.begin() + 1280));
}

// Variables holding empty and one-character strings make the blocks shorter than
// blocks of integers: what the host wrote, the next start reads back byte for byte.
TEST_F(SystemData, ShortStringsAreReadBackByteForByte) {
  std::vector<uint8_t> sys = IntegerEntries(250, 1), sub;
  for (int i = 0; i < 5; ++i) sys.insert(sys.end(), {2, 0, 0});
  sys.insert(sys.end(), {2, 1, 0, 'z'});
  for (int i = 0; i < 4096; ++i) {  // four empty strings among integers
    std::vector<uint8_t> entry = i % 1000 == 999 ? std::vector<uint8_t>{2, 0, 0} : IntegerEntries(1, i);
    sub.insert(sub.end(), entry.begin(), entry.end());
  }
  fake::variablesBlock = sys;
  fake::subBlock = sub;
  WriteSystemData();
  ASSERT_LT(folder.Read("KIRESYS.SAV").size(), 1280u);
  ASSERT_LT(folder.Read("KIRESUB.SAV").size(), 20480u);
  fake::Install();
  EXPECT_EQ(Load(), 0);
  ASSERT_EQ(fake::setBlocks.size(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(fake::setBlocks[0].begin(), fake::setBlocks[0].begin() + long(sys.size())), sys);
  EXPECT_EQ(std::vector<uint8_t>(fake::setBlocks[1].begin(), fake::setBlocks[1].begin() + long(sub.size())), sub);
  EXPECT_EQ(LoadedSystemTrailer, LoadedSystemCrc);
  EXPECT_NE(LoadedSystemCrc, 0u);
}

TEST_F(SystemData, FailedWriteLeavesThePreviousFiles) {
  fake::variablesBlock = IntegerEntries(256, 1);
  WriteSystemData();
  std::vector<uint8_t> sys = folder.Read("KIRESYS.SAV"), sub = folder.Read("KIRESUB.SAV");
  fake::variablesBlock = IntegerEntries(256, 2);
  int round = 3;
  for (const char *name : {"KIRESYS.SAV", "KIRESUB.SAV"})
    for (const StepCase &c : OnePartSteps) {
      fake::variablesBlock = IntegerEntries(256, round++);  // new content every time
      ReplaceFault fault(name, c.step, c.part);
      WriteSystemData();
      EXPECT_EQ(ReplaceFault::Hits(), 1) << name << " " << c.what;
      bool system = name[4] == 'S' && name[5] == 'Y';
      // The file that failed stays as it was; the other one is written all the same.
      EXPECT_EQ(folder.Read("KIRESYS.SAV") == sys, system) << name << " " << c.what;
      EXPECT_EQ(folder.Read("KIRESUB.SAV") == sub, !system) << name << " " << c.what;
      EXPECT_FALSE(folder.Exists("KIRESYS.SAV.tmp") || folder.Exists("KIRESUB.SAV.tmp")) << c.what;
      sys = folder.Read("KIRESYS.SAV");
      sub = folder.Read("KIRESUB.SAV");
    }
}

// Neither file is written larger than a load would read: a block too large for both
// leaves the previous files, one at the limit of the system file is read back whole.
TEST_F(SystemData, OneSizeLimitForWritingAndReading) {
  fake::variablesBlock = IntegerEntries(256, 1);
  WriteSystemData();
  std::vector<uint8_t> sys = folder.Read("KIRESYS.SAV"), sub = folder.Read("KIRESUB.SAV");
  // The sub file alone too large: the system file is not written either, so the pair
  // stays one game.
  const struct {
    size_t block, subBlock;
    bool written;
  } cases[] = {{DataFileMaxSize - 3, 0, false}, {1280, DataFileMaxSize - 3, false}, {DataFileMaxSize - 8, 0, true}};
  for (const auto &c : cases) {
    fake::variablesBlock = IntegerEntries(256, 2);
    fake::variablesBlock.resize(c.block, 0);
    fake::subBlock.assign(c.subBlock, 1);
    WriteSystemData();
    EXPECT_EQ(folder.Read("KIRESYS.SAV") == sys, !c.written) << c.block;
    EXPECT_EQ(folder.Read("KIRESUB.SAV") == sub, !c.written) << c.block;
    EXPECT_FALSE(folder.Exists("KIRESYS.SAV.tmp") || folder.Exists("KIRESUB.SAV.tmp")) << c.block;
  }
  EXPECT_EQ(folder.Read("KIRESYS.SAV").size(), size_t(DataFileMaxSize));
  fake::subBlock.clear();
  fake::calls.clear();
  EXPECT_EQ(Load(), 0);
  ASSERT_EQ(fake::setBlocks.size(), 2u);
  // Each block handed over holds the data, then the bytes the unscrambling left over.
  EXPECT_TRUE(std::vector<uint8_t>(fake::setBlocks[0].begin(), fake::setBlocks[0].end() - 8) == fake::variablesBlock);
  EXPECT_TRUE(std::vector<uint8_t>(fake::setBlocks[1].begin(), fake::setBlocks[1].end() - 4) == fake::variablesBlock);
}

// The real stand-in engine, a writer on one thread and loads on another.
TEST(SystemDataStress, WritesAndLoadsNeverInterleave) {
  TestSaveFolder folder("system-data-stress");
  ASSERT_EQ(LoadEngineLibrary(), nullptr);
  SystemDataRequested = 1;
  for (int i = 0; i < 256; ++i) SetExternalString(i, "", 0);
  HLOCAL ints = LocalAlloc(LMEM_MOVEABLE, 256 * 5);
  std::vector<uint8_t> packed = IntegerEntries(256, 500);
  memcpy(LocalLock(ints), packed.data(), packed.size());
  LocalUnlock(ints);
  EngineApi.ARU_SetExternalVariables(0, 256, ints, 0);
  LocalFree(ints);
  SetExternalString(300, "名前", 0);

  WriteSystemData();
  std::vector<int> results;
  std::thread loader([&] {
    for (int i = 0; i < 100; ++i) results.push_back(Load());
  });
  for (int i = 0; i < 100; ++i) WriteSystemData();
  loader.join();
  EXPECT_EQ(results, std::vector<int>(100, 0));
  EXPECT_STREQ(GetExternalString(300, 0), "名前");
  std::vector<uint8_t> sys = folder.Read("KIRESYS.SAV");
  ASSERT_EQ(sys.size(), 1288u);
  EXPECT_EQ(Unscrambled(sys, 4), packed);
  fake::Install();
}
