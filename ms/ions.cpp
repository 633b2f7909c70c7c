#include "ions.h"

#include <array>
#include <cstdlib>
#include <string>

#include "exactmass.h"

namespace combicalc {
namespace {

// Positions in the element table.
constexpr int kH = 0, kC = 5, kN = 6, kO = 7, kNa = 10, kCl = 16, kK = 18;

double Mono(int position) { return CurrentElementValue(position, ResultQuantity::Mass); }

std::array<CIon, 11> MakeIons() {
  const double h = Mono(kH);
  const double o = Mono(kO);
  return {{
      {"[M]+•", 0.0, 1},
      {"[M+H]+", h, 1},
      {"[M+Na]+", Mono(kNa), 1},
      {"[M+K]+", Mono(kK), 1},
      {"[M+NH4]+", Mono(kN) + 4 * h, 1},
      {"[M+2H]2+", 2 * h, 2},
      {"[M+3H]3+", 3 * h, 3},
      {"[M−H]−", -h, -1},
      {"[M+Cl]−", Mono(kCl), -1},
      {"[M+HCOO]−", Mono(kC) + h + 2 * o, -1},
      {"[M−H2O+H]+", h - (2 * h + o), 1},
  }};
}

const std::array<CIon, 11>& Ions() {
  static const std::array<CIon, 11> ions = MakeIons();
  return ions;
}

// The name with '−' (U+2212) written as '-' and the radical dot (U+2022) left out.
std::string AsciiName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    if (name.substr(i, 3) == "\xE2\x88\x92") {
      out += '-';
      i += 3;
    } else if (name.substr(i, 3) == "\xE2\x80\xA2") {
      i += 3;
    } else {
      out += name[i++];
    }
  }
  return out;
}

}  // namespace

double CIon::Mz(double neutralMass) const {
  return (neutralMass + (adduct - charge * kElectronMass)) / std::abs(charge);
}

double CIon::NeutralMass(double mz) const { return mz * std::abs(charge) - adduct + charge * kElectronMass; }

std::span<const CIon> AllIons() { return Ions(); }

const CIon* FindIon(std::string_view name) {
  const std::string asked = AsciiName(name);
  for (const CIon& ion : Ions()) {
    const std::string ascii = AsciiName(ion.name);
    const std::string inner = ascii.substr(1, ascii.find(']') - 1);
    if (name == ion.name || asked == ascii || asked == inner) return &ion;
  }
  return nullptr;
}

std::vector<const CIon*> DefaultIons() { return {&Ions()[1], &Ions()[2]}; }

}  // namespace combicalc
