#include "tables.h"

#include "isotopes.h"

namespace combicalc {

// Where these numbers come from: the program's own historical table, weights
// and masses as the program has always reported them. It is kept as it is on
// purpose, also where newer reference values differ (Ni 58.7, Ti 47.9,
// Ba 137.34 ...; the mass column holds the average weight for most elements),
// so that every report and every stored library reads as before. Current
// standard weights and isotope masses are a separate table (ms/, "--table
// current"). Element 89 is written "Aa" so that "Ac" stays the acetyl group;
// element 103 is written "Lw".
constexpr std::array<ElementRow, kElementCount> ElementTable = {{
    {"H", 1.0079, 1.0078246},   {"He", 4.0026, 4.0026},     {"Li", 6.941, 6.941},       {"Be", 9.01218, 9.01218},
    {"B", 10.81, 11.009307},    {"C", 12.011, 12.0},        {"N", 14.0067, 14.0030732}, {"O", 15.9994, 15.9949141},
    {"F", 18.9984, 18.9984022}, {"Ne", 20.179, 20.179},     {"Na", 22.98977, 22.9898},  {"Mg", 24.305, 24.305},
    {"Al", 26.98154, 26.98154}, {"Si", 28.086, 27.976929},  {"P", 30.97376, 30.973764}, {"S", 32.06, 31.973764},
    {"Cl", 35.453, 34.9688531}, {"Ar", 39.948, 39.948},     {"K", 39.098, 38.963711},   {"Ca", 40.08, 40.08},
    {"Sc", 44.9559, 44.9559},   {"Ti", 47.9, 47.9},         {"V", 50.9414, 50.9439769}, {"Cr", 51.996, 51.996},
    {"Mn", 54.938, 54.938},     {"Fe", 55.847, 55.847},     {"Co", 58.9332, 58.9332},   {"Ni", 58.7, 58.7},
    {"Cu", 63.549, 63.549},     {"Zn", 65.38, 65.38},       {"Ga", 69.72, 69.72},       {"Ge", 72.59, 72.59},
    {"As", 74.9216, 74.9216},   {"Se", 78.96, 78.96},       {"Br", 79.904, 78.91839},   {"Kr", 83.8, 83.8},
    {"Rb", 85.4678, 85.4678},   {"Sr", 87.62, 87.62},       {"Y", 88.9059, 88.90572},   {"Zr", 91.22, 91.22},
    {"Nb", 92.9064, 92.9064},   {"Mo", 95.94, 95.94},       {"Tc", 98.9082, 98.9082},   {"Ru", 101.07, 101.07},
    {"Rh", 102.9055, 102.9055}, {"Pd", 106.4, 106.4},       {"Ag", 107.868, 107.868},   {"Cd", 112.4, 112.4},
    {"In", 114.82, 114.82},     {"Sn", 118.69, 118.69},     {"Sb", 121.75, 121.75},     {"Te", 127.6, 127.6},
    {"I", 126.9045, 126.90466}, {"Xe", 131.3, 131.3},       {"Cs", 132.9054, 132.9054}, {"Ba", 137.34, 137.34},
    {"La", 138.9055, 138.9055}, {"Ce", 140.12, 140.12},     {"Pr", 140.9077, 140.9077}, {"Nd", 144.24, 144.24},
    {"Pm", 147.0, 147.0},       {"Sm", 150.4, 150.4},       {"Eu", 151.96, 151.96},     {"Gd", 157.25, 157.25},
    {"Tb", 158.9254, 158.9254}, {"Dy", 162.5, 162.5},       {"Ho", 164.9304, 164.9304}, {"Er", 167.26, 167.26},
    {"Tm", 168.9342, 168.9342}, {"Yb", 173.04, 173.04},     {"Lu", 174.97, 174.97},     {"Hf", 178.49, 178.49},
    {"Ta", 180.9479, 180.9479}, {"W", 183.85, 183.9489},    {"Re", 186.207, 186.207},   {"Os", 190.2, 190.2},
    {"Ir", 192.22, 192.22},     {"Pt", 195.09, 195.09},     {"Au", 196.9665, 196.9665}, {"Hg", 200.59, 200.59},
    {"Tl", 204.37, 204.37},     {"Pb", 207.2, 207.2},       {"Bi", 208.9804, 208.9804}, {"Po", 210.0, 210.0},
    {"At", 210.0, 210.0},       {"Rn", 222.0, 222.0},       {"Fr", 223.0, 223.0},       {"Ra", 226.0254, 226.0254},
    {"Aa", 227.0, 227.0},       {"Th", 232.0381, 232.0381}, {"Pa", 231.0359, 231.0359}, {"U", 238.029, 238.029},
    {"Np", 237.0482, 237.0482}, {"Pu", 242.0, 242.0},       {"Am", 243.0, 243.0},       {"Cm", 247.0, 247.0},
    {"Bk", 247.0, 247.0},       {"Cf", 249.0, 249.0},       {"Es", 254.0, 254.0},       {"Fm", 253.0, 253.0},
    {"Md", 256.0, 256.0},       {"No", 254.0, 254.0},       {"Lw", 257.0, 257.0},
}};

// Free amino acids (whole carboxyl and amino groups); the peptide water rule of
// the expansion turns a chain of them into a peptide.
constexpr std::array<ResidueRow, kResidueCount> ResidueTable = {{
    {"Gly", "CHON", {2, 5, 2, 1, 0}},  {"Ala", "CHON", {3, 7, 2, 1, 0}},   {"Val", "CHON", {5, 11, 2, 1, 0}},
    {"Leu", "CHON", {6, 13, 2, 1, 0}}, {"Ile", "CHON", {6, 13, 2, 1, 0}},  {"Ser", "CHON", {3, 7, 3, 1, 0}},
    {"Thr", "CHON", {4, 9, 3, 1, 0}},  {"Cys", "CHONS", {3, 7, 2, 1, 1}},  {"Met", "CHONS", {5, 11, 2, 1, 1}},
    {"Pro", "CHON", {5, 9, 2, 1, 0}},  {"Asp", "CHON", {4, 7, 4, 1, 0}},   {"Asn", "CHON", {4, 8, 3, 2, 0}},
    {"Glu", "CHON", {5, 9, 4, 1, 0}},  {"Gln", "CHON", {5, 10, 3, 2, 0}},  {"His", "CHON", {6, 9, 2, 3, 0}},
    {"Lys", "CHON", {6, 14, 2, 2, 0}}, {"Arg", "CHON", {6, 14, 2, 4, 0}},  {"Phe", "CHON", {9, 11, 2, 1, 0}},
    {"Tyr", "CHON", {9, 11, 3, 1, 0}}, {"Trp", "CHON", {11, 12, 2, 2, 0}}, {"Me", "CH", {1, 3, 0, 0, 0}},
    {"Et", "CH", {2, 5, 0, 0, 0}},     {"Ac", "CHO", {2, 3, 1, 0, 0}},     {"Pr", "CH", {3, 7, 0, 0, 0}},
    {"Bu", "CH", {4, 9, 0, 0, 0}},     {"Ph", "CH", {6, 5, 0, 0, 0}},
}};

namespace {

// Symbols of one or two letters packed into an index: upper-case letter times 27
// plus 0 (no second letter) or 1-26 (the lower-case letter).
constexpr int kNoEntry = -1;
using ElementIndex = std::array<int16_t, 26 * 27>;

constexpr ElementIndex MakeElementIndex() {
  ElementIndex index{};
  for (auto& slot : index) slot = kNoEntry;
  for (int i = 0; i < kElementCount; ++i) {
    const ElementRow& row = ElementTable[static_cast<size_t>(i)];
    const int second = row.symbol.size() == 2 ? row.symbol[1] - 'a' + 1 : 0;
    index[static_cast<size_t>((row.symbol[0] - 'A') * 27 + second)] = static_cast<int16_t>(i);
  }
  return index;
}

constexpr ElementIndex kElementIndex = MakeElementIndex();

// Residue symbols are two or three ASCII letters; packing them into one integer
// (length in the top byte) makes the lookup a scan of 26 integers.
constexpr uint32_t PackSymbol(std::string_view s) {
  uint32_t key = static_cast<uint32_t>(s.size()) << 24;
  for (size_t i = 0; i < s.size(); ++i) key |= static_cast<uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
  return key;
}

constexpr std::array<uint32_t, kResidueCount> MakeResidueKeys() {
  std::array<uint32_t, kResidueCount> keys{};
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = PackSymbol(ResidueTable[i].symbol);
  return keys;
}

constexpr std::array<uint32_t, kResidueCount> kResidueKeys = MakeResidueKeys();

}  // namespace

int FindElement(std::string_view symbol) {
  if (symbol.empty() || symbol.size() > 2) return kNoEntry;
  const auto first = static_cast<unsigned char>(symbol[0]);
  if (first < 'A' || first > 'Z') return kNoEntry;
  int second = 0;
  if (symbol.size() == 2) {
    const auto c = static_cast<unsigned char>(symbol[1]);
    if (c < 'a' || c > 'z') return kNoEntry;
    second = c - 'a' + 1;
  }
  return kElementIndex[static_cast<size_t>((first - 'A') * 27 + second)];
}

int FindResidue(std::string_view symbol) {
  if (symbol.size() < 2 || symbol.size() > 3) return kNoEntry;
  const uint32_t key = PackSymbol(symbol);
  for (int i = 0; i < kResidueCount; ++i) {
    if (kResidueKeys[static_cast<size_t>(i)] == key) return i;
  }
  return kNoEntry;
}

bool IsEndGroup(std::string_view symbol) {
  if (FindElement(symbol) >= 0 || FindNuclide(symbol)) return true;
  const int residue = FindResidue(symbol);
  return residue >= kAminoAcidCount;
}

}  // namespace combicalc
