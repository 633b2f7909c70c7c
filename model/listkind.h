#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace combicalc {

// The three lists, and the tab pages 0, 1, 2 that show them.
enum class ListKind : int32_t { Template = 0, Block1 = 1, Block2 = 2 };

inline constexpr std::array<ListKind, 3> kAllKinds = {ListKind::Template, ListKind::Block1, ListKind::Block2};

constexpr size_t Index(ListKind k) { return static_cast<size_t>(k); }

// Picks the value for the kind.
template <typename T>
constexpr T PerKind(ListKind k, T forTemplate, T forBlock1, T forBlock2) {
  return k == ListKind::Template ? forTemplate : k == ListKind::Block1 ? forBlock1 : forBlock2;
}

}  // namespace combicalc
