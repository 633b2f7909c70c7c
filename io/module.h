#pragma once

#include <string>
#include <string_view>

namespace combicalc {

// Parts of the program built as shared objects of their own and loaded only
// when first needed, so that the commands that do without them start without
// the libraries they bring (the desktop program, the mzML reader).

// Where a module is looked for.
struct CModuleLocation {
  std::string_view buildTree;  // the build tree the program was built in
  std::string_view built;      // the module as built there
  std::string_view installed;  // the installed module, relative to the program's folder
};

// The module for the program at `program`: the one built beside it for a
// program that runs from the build tree (the tests, the benchmarks),
// otherwise the one installed beside the program. A program outside the build
// tree never loads a module from it.
std::string ModulePath(const CModuleLocation& where, std::string_view program);

// The same for this process.
std::string ModulePath(const CModuleLocation& where);

// Opens the module at `path` and checks that its `versionSymbol` answers
// `version`. Returns the handle, or null with the reason in `error`
// (`what` names the module in it). The module stays loaded for the life of
// the process.
void* OpenModule(const std::string& path, const char* versionSymbol, int version, std::string_view what,
                 std::string& error);

// The address of an entry point of an open module, or null.
void* ModuleSymbol(void* module, const char* name);

}  // namespace combicalc
