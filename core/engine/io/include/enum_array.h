// SPDX-License-Identifier: MIT
#pragma once
// A fixed set of things, one for each value of an enum class numbered from 0, indexed by the enum
// itself so that a call site names what it means rather than a number.
#include <array>
#include <cstddef>

namespace dedupix {

template <class Key, class T, std::size_t N> struct EnumArray {
    std::array<T, N> items;

    constexpr T& operator[](Key key) { return items[std::size_t(key)]; }
    constexpr const T& operator[](Key key) const { return items[std::size_t(key)]; }
    static constexpr std::size_t size() { return N; }
    constexpr auto begin() { return items.begin(); }
    constexpr auto end() { return items.end(); }
    constexpr auto begin() const { return items.begin(); }
    constexpr auto end() const { return items.end(); }
    friend bool operator==(const EnumArray&, const EnumArray&) = default;
};

} // namespace dedupix
