# Turns the element data of the Blue Obelisk Data Repository (elements.xml of the
# Debian package bodr) into a C++ header, so that the program carries the values
# and reads no data file when it runs.
#
#   cmake -DINPUT=elements.xml -DOUTPUT=header.h -DVERSION=package-version -P GenerateElementTable.cmake
#
# Elements 1 to 103 are taken, in order of atomic number (the positions of the
# program's own table); each needs its standard atomic weight (bo:mass) and the
# mass of its most abundant isotope (bo:exactMass).

foreach(var INPUT OUTPUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GenerateElementTable: ${var} is not set")
  endif()
endforeach()

file(SHA256 "${INPUT}" checksum)
# Only the lines that carry what the table needs; other lines may hold ";" or
# brackets, which CMake lists do not keep.
file(STRINGS "${INPUT}" lines
  REGEX "<atom id=|bo:atomicNumber\"|bo:symbol\"|dictRef=\"bo:mass\"|bo:exactMass\"|</atom>")

set(number "")
foreach(line IN LISTS lines)
  if(line MATCHES "<atom id=")
    set(number "")
    set(symbol "")
    set(weight "")
    set(exact "")
  elseif(line MATCHES "bo:atomicNumber\">([0-9]+)<")
    set(number "${CMAKE_MATCH_1}")
  elseif(line MATCHES "bo:symbol\" value=\"([A-Za-z]+)\"")
    set(symbol "${CMAKE_MATCH_1}")
  elseif(line MATCHES "dictRef=\"bo:mass\"[^>]*>([0-9.]+)<")
    set(weight "${CMAKE_MATCH_1}")
  elseif(line MATCHES "bo:exactMass\"[^>]*>([0-9.]+)<")
    set(exact "${CMAKE_MATCH_1}")
  elseif(line MATCHES "</atom>" AND NOT number STREQUAL "")
    if(number GREATER_EQUAL 1 AND number LESS_EQUAL 103)
      if(symbol STREQUAL "" OR weight STREQUAL "" OR exact STREQUAL "")
        message(FATAL_ERROR "GenerateElementTable: element ${number} in ${INPUT} lacks a symbol, bo:mass or bo:exactMass")
      endif()
      # A bare integer such as "12" must still read as a double.
      if(NOT weight MATCHES "\\.")
        string(APPEND weight ".0")
      endif()
      if(NOT exact MATCHES "\\.")
        string(APPEND exact ".0")
      endif()
      set(row_${number} "    {${number}, \"${symbol}\", ${weight}, ${exact}},\n")
    endif()
    set(number "")
  endif()
endforeach()

set(rows "")
foreach(n RANGE 1 103)
  if(NOT DEFINED row_${n})
    message(FATAL_ERROR "GenerateElementTable: element ${n} is missing from ${INPUT}")
  endif()
  string(APPEND rows "${row_${n}}")
endforeach()

set(content "#pragma once
// Generated at build time by ms/GenerateElementTable.cmake; do not edit.
// Source: ${INPUT}
//   Blue Obelisk Data Repository (Debian package bodr ${VERSION})
//   SHA-256 ${checksum}
// weight: bo:mass, the standard atomic weight (for elements without stable
// isotopes, the mass number of the longest-lived isotope); mass: bo:exactMass,
// the mass of the most abundant isotope, on the carbon-12 scale.

#include <array>
#include <string_view>

namespace combicalc::bodr {

struct Element {
  int number;
  std::string_view symbol;
  double weight;
  double mass;
};

inline constexpr std::string_view kSource = \"${INPUT}\";
inline constexpr std::string_view kVersion = \"bodr ${VERSION}\";

inline constexpr std::array<Element, 103> kElements = {{
${rows}}};

}  // namespace combicalc::bodr
")

# Written only when it changes: rewriting an unchanged header would rebuild
# everything that includes it. @ONLY: the text is C++, with nothing to expand.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${content}" @ONLY)
