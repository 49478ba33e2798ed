// The module's resources, read in place from the loaded image.
#include "ModuleResource.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace klp {
namespace {

TEST(ModuleResourceTest, ReadsAResourceOfTheProgramOrOfAModuleGiven) {
  ModuleResource own;
  ASSERT_TRUE(own.Load(L"KLPTEST", ResourceName::Text(L"sample.txt")));  // names compare without case
  // The length comes from size(), since resource bytes need not end in a zero.
  EXPECT_EQ(std::string(static_cast<const char*>(own.data()), own.size()), "base resource bytes");
  EXPECT_EQ(own.failure(), ModuleResource::Failure::kNone);

  ModuleResource given;
  // A null name gives the handle of the running program, so both loads search the same image and
  // must yield the same address.
  EXPECT_TRUE(given.Load(L"KLPTEST", ResourceName::Text(L"SAMPLE.TXT"), GetModuleHandleW(nullptr)));
  EXPECT_EQ(given.data(), own.data());  // the image itself, not a copy
}

// The kernel32 row asks for a resource that the test program does have; failing there with the
// type error shows that the given module alone is searched.
TEST(ModuleResourceTest, MissingResourceFailsAsNotLoadedWithTheSystemsError) {
  const struct {
    const char* what;
    const wchar_t* type;
    ResourceName name;
    HMODULE module;
    DWORD error;
  } cases[] = {
      {"unknown name", L"KLPTEST", ResourceName::Text(L"NONE.TXT"), nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"unknown type", L"NOSUCHTYPE", ResourceName::Id(249), nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"another module's", L"KLPTEST", ResourceName::Text(L"SAMPLE.TXT"), GetModuleHandleW(L"kernel32.dll"),
       ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleResource resource;
    // Cleared for each row, because two rows expect the same code and a leftover one could pass
    // for a new one.
    SetLastError(0);
    EXPECT_FALSE(resource.Load(c.type, c.name, c.module));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(resource.failure(), ModuleResource::Failure::kNotLoaded);
    EXPECT_EQ(resource.data(), nullptr);
    EXPECT_EQ(resource.size(), 0u);
  }
}

}  // namespace
}  // namespace klp
