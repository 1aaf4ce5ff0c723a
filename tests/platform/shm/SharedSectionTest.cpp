#include "platform/shm/SharedSection.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/core/PlatformError.h"
#include "support/UniqueSharedName.h"

namespace pelmorant {
namespace {

using testing::UniqueSharedName;

TEST(SharedSectionTest, CreatesAZeroFilledOwnerOnlyObjectAndRemovesItsNameWhenDisposed) {
  const std::string name = UniqueSharedName();
  auto section = SharedSection::CreateNew(name, 10'000);
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(section->Size(), 10'000u);
  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const SharedView view = section->Map(10'000, SharedAccess::ReadWrite);
  EXPECT_TRUE(std::all_of(view.Bytes().begin(), view.Bytes().end(), [](auto b) { return b == 0; }));

  section->Dispose();
  section->Dispose();
  EXPECT_FALSE(SharedSection::Open(name, SharedAccess::ReadOnly).has_value());
}

TEST(SharedSectionTest, AnExistingNameIsNotCreatedAgainAndStaysUntouched) {
  const std::string name = UniqueSharedName();
  auto first = SharedSection::CreateNew(name, 4096);
  ASSERT_TRUE(first.has_value());
  first->Map(4096, SharedAccess::ReadWrite).Bytes()[7] = 42;
  EXPECT_FALSE(SharedSection::CreateNew(name, 8192).has_value());
  EXPECT_EQ(first->Size(), 4096u);
  EXPECT_EQ(first->Map(4096, SharedAccess::ReadOnly).Bytes()[7], 42);
}

TEST(SharedSectionTest, AnObjectItsCreatorHasNotSizedYetIsNotThereYet) {
  const std::string name = UniqueSharedName();
  const std::string path = "/" + name;
  // What a reader meets between the creator's shm_open and its ftruncate.
  const int descriptor = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
  ASSERT_GE(descriptor, 0);
  EXPECT_FALSE(SharedSection::Open(name, SharedAccess::ReadOnly).has_value());
  ASSERT_EQ(ftruncate(descriptor, 4096), 0);
  const auto opened = SharedSection::Open(name, SharedAccess::ReadOnly);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->Size(), 4096u);
  close(descriptor);
  shm_unlink(path.c_str());
}

TEST(SharedSectionTest, ReadersOpenByNameAndSeeTheWritersBytes) {
  const std::string name = UniqueSharedName();
  EXPECT_FALSE(SharedSection::Open(name, SharedAccess::ReadOnly).has_value());
  auto creator = SharedSection::CreateNew(name, 4096);
  ASSERT_TRUE(creator.has_value());
  const SharedView writer = creator->Map(4096, SharedAccess::ReadWrite);

  auto reader = SharedSection::Open(name, SharedAccess::ReadOnly);
  ASSERT_TRUE(reader.has_value());
  const SharedView view = reader->Map(4096, SharedAccess::ReadOnly);
  writer.Bytes()[100] = 9;
  EXPECT_EQ(view.Bytes()[100], 9);

  // A read-only handle cannot give a writable view, and no handle maps past the object's end.
  EXPECT_THROW(reader->Map(4096, SharedAccess::ReadWrite), PlatformError);
  try {
    reader->Map(4097, SharedAccess::ReadOnly);
    ADD_FAILURE() << "mapped past the end";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.Code(), EINVAL);
  }

  // Only the creator's handle removes the name.
  reader->Dispose();
  creator->Duplicate().Dispose();
  EXPECT_TRUE(SharedSection::Open(name, SharedAccess::ReadOnly).has_value());
}

TEST(SharedSectionTest, ABadNameIsAPlatformError) {
  EXPECT_THROW(SharedSection::Open("a/b", SharedAccess::ReadOnly), PlatformError);
  EXPECT_THROW(SharedSection::CreateNew("a/b", 10), PlatformError);
}

}  // namespace
}  // namespace pelmorant
