#include "io/module.h"

#include <gtest/gtest.h>

#include <string>

namespace combicalc {
namespace {

TEST(ModulePath, BuildTreeOnlyForAProgramInsideIt) {
  const CModuleLocation where{"/src/build", "/src/build/lib/combicalc/m.so", "../lib/combicalc/m.so"};
  struct Case {
    const char* program;
    const char* expected;
  };
  const Case cases[] = {
      {"/src/build/app/combicalc", "/src/build/lib/combicalc/m.so"},
      {"/src/build/tests/io/io_tests", "/src/build/lib/combicalc/m.so"},
      // A folder whose name only starts like the build tree is outside it.
      {"/src/build-old/app/combicalc", "/src/build-old/app/../lib/combicalc/m.so"},
      {"/src/buildx", "/src/../lib/combicalc/m.so"},
      {"/usr/bin/combicalc", "/usr/bin/../lib/combicalc/m.so"},
      // Unknown program: the installed name as it is.
      {"", "../lib/combicalc/m.so"},
  };
  for (const Case& c : cases) EXPECT_EQ(ModulePath(where, c.program), c.expected) << c.program;

  const CModuleLocation noTree{"", "/built.so", "m.so"};
  EXPECT_EQ(ModulePath(noTree, "/opt/x/combicalc"), "/opt/x/m.so");
}

TEST(ModulePath, ThisProcessRunsFromItsBuildTree) {
  // The test binary lives in the build tree, so a location naming a folder
  // that holds it gives the built module, and one that does not, the
  // installed one beside the test binary.
  const CModuleLocation nowhere{"/nonexistent-build-tree", "built.so", "installed.so"};
  const std::string path = ModulePath(nowhere);
  ASSERT_GT(path.size(), std::string("/installed.so").size());
  EXPECT_EQ(path.substr(path.size() - 13), "/installed.so");
  EXPECT_EQ(path.front(), '/');
  const CModuleLocation root{"", "built.so", "installed.so"};
  EXPECT_NE(ModulePath(root), "built.so");
}

TEST(OpenModule, SaysWhyItCannot) {
  std::string error;
  EXPECT_EQ(OpenModule("/nonexistent/combicalc-test.so", "version", 1, "test module", error), nullptr);
  EXPECT_NE(error.find("/nonexistent/combicalc-test.so"), std::string::npos) << error;

  // A shared object of some other program: no version entry point.
  error.clear();
  EXPECT_EQ(OpenModule("libz.so.1", "combicalc_test_module_version", 1, "test module", error), nullptr);
  EXPECT_EQ(error, "libz.so.1: not the test module of this program's version");
}

}  // namespace
}  // namespace combicalc
