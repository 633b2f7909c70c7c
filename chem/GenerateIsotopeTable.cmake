# Turns the isotope data of the Blue Obelisk Data Repository (isotopes.xml of the
# Debian package bodr) into a C++ header, so that the program carries the values
# and reads no data file when it runs.
#
#   cmake -DINPUT=isotopes.xml -DOUTPUT=header.h -DVERSION=package-version -P GenerateIsotopeTable.cmake
#
# Every isotope of the elements 1 to 103 is taken (by bo:atomicNumber, so that
# the rows follow the positions of the program's element table whatever symbol
# the file gives), with its mass number, its exact mass (bo:exactMass) and its
# natural abundance (bo:relativeAbundance, in percent; absent for an isotope
# that is not found in nature).

foreach(var INPUT OUTPUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GenerateIsotopeTable: ${var} is not set")
  endif()
endforeach()

file(SHA256 "${INPUT}" checksum)
# Only the lines that carry what the table needs; other lines may hold ";" or
# brackets, which CMake lists do not keep.
file(STRINGS "${INPUT}" lines
  REGEX "<isotope id=|bo:atomicNumber\"|bo:exactMass\"|bo:relativeAbundance\"|</isotope>")

# A bare integer such as "12" must still read as a double.
function(as_double text out)
  if(NOT text MATCHES "\\.")
    string(APPEND text ".0")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(count 0)
set(rows "")
set(firsts "")
set(last_number 0)
set(last_mass_number 0)
set(open FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "<isotope id=\"[^\"]*\" number=\"([0-9]+)\"")
    set(open TRUE)
    set(mass_number "${CMAKE_MATCH_1}")
    set(number "")
    set(exact "")
    set(abundance "")
  elseif(line MATCHES "<isotope id=")
    message(FATAL_ERROR "GenerateIsotopeTable: an isotope in ${INPUT} lacks its mass number: ${line}")
  elseif(line MATCHES "bo:atomicNumber\">([0-9]+)<")
    set(number "${CMAKE_MATCH_1}")
  elseif(line MATCHES "bo:exactMass\"[^>]*>([0-9.]+)<")
    set(exact "${CMAKE_MATCH_1}")
  elseif(line MATCHES "bo:relativeAbundance\"[^>]*>([0-9.]+)<")
    set(abundance "${CMAKE_MATCH_1}")
  elseif(line MATCHES "</isotope>" AND open)
    set(open FALSE)
    if(number STREQUAL "" OR exact STREQUAL "")
      message(FATAL_ERROR "GenerateIsotopeTable: isotope ${mass_number} in ${INPUT} lacks bo:atomicNumber or bo:exactMass")
    endif()
    if(number GREATER_EQUAL 1 AND number LESS_EQUAL 103)
      # The lookup by mass number walks an element's rows in order.
      if(number LESS last_number OR (number EQUAL last_number AND mass_number LESS_EQUAL last_mass_number))
        message(FATAL_ERROR "GenerateIsotopeTable: ${INPUT} is not ordered by element and mass number at ${number}/${mass_number}")
      endif()
      # The first row of every element from the last one seen up to this one.
      while(last_number LESS number)
        math(EXPR last_number "${last_number} + 1")
        string(APPEND firsts "    ${count},  // ${last_number}\n")
      endwhile()
      set(last_mass_number ${mass_number})
      as_double("${exact}" exact)
      if(abundance STREQUAL "")
        set(abundance "0.0")
      else()
        as_double("${abundance}" abundance)
        string(APPEND abundance " / 100")
      endif()
      string(APPEND rows "    {${mass_number}, ${exact}, ${abundance}},\n")
      math(EXPR count "${count} + 1")
    endif()
  endif()
endforeach()
if(NOT last_number EQUAL 103)
  message(FATAL_ERROR "GenerateIsotopeTable: ${INPUT} has no isotopes of elements ${last_number} to 103")
endif()
string(APPEND firsts "    ${count},  // the end\n")

set(content "#pragma once
// Generated at build time by chem/GenerateIsotopeTable.cmake; do not edit.
// Source: ${INPUT}
//   Blue Obelisk Data Repository (Debian package bodr ${VERSION})
//   SHA-256 ${checksum}
// Each row: mass number, bo:exactMass (u, carbon-12 scale), and
// bo:relativeAbundance (percent) / 100, or 0 for an isotope not found in nature.

#include <array>
#include <cstdint>
#include <string_view>

#include \"chem/isotopes.h\"

namespace combicalc::bodr {

inline constexpr std::string_view kIsotopeSource = \"${INPUT}\";
inline constexpr std::string_view kIsotopeVersion = \"bodr ${VERSION}\";

// The isotopes of the elements 1 to 103, by atomic number, then mass number.
inline constexpr std::array<Isotope, ${count}> kIsotopes = {{
${rows}}};

// kIsotopes[kFirstIsotope[z - 1]] is the first row of atomic number z; the last
// entry is the number of rows.
inline constexpr std::array<int16_t, 104> kFirstIsotope = {{
${firsts}}};

}  // namespace combicalc::bodr
")

# Written only when it changes: rewriting an unchanged header would rebuild
# everything that includes it. @ONLY: the text is C++, with nothing to expand.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${content}" @ONLY)
