// SPDX-License-Identifier: MIT
#pragma once
// An array of plain values that grows in place where it can.
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace dedupix {

// Like std::vector for values that may be moved as bytes, but grown with realloc: a large array
// is then moved by remapping its pages (mremap), not copied, so growing never holds the old
// copy beside the new one, and costs no time for the bytes it holds. The walk's table of a
// million files grows this way.
template <typename T> class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) { *this = other; }
    GrowingArray(GrowingArray&& other) noexcept { swap(other); }
    GrowingArray& operator=(const GrowingArray& other)
    {
        if (this != &other) {
            clear();
            reserve(other.m_size);
            if (other.m_size)
                std::memcpy(static_cast<void*>(m_data), other.m_data, other.m_size * sizeof(T));
            m_size = other.m_size;
        }
        return *this;
    }
    GrowingArray& operator=(GrowingArray&& other) noexcept
    {
        GrowingArray(std::move(other)).swap(*this);
        return *this;
    }
    ~GrowingArray() { std::free(m_data); }

    void swap(GrowingArray& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

    void reserve(std::size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        void* grown = std::realloc(static_cast<void*>(m_data), capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = capacity;
    }
    template <typename... Args> T& emplace_back(Args&&... args)
    {
        // Made before growing: an argument may be an element, which growing would move.
        const T value{std::forward<Args>(args)...};
        if (m_size == m_capacity)
            reserve(m_capacity < 16 ? 16 : m_capacity * 2);
        T* at = ::new (static_cast<void*>(m_data + m_size)) T(value);
        ++m_size;
        return *at;
    }
    void push_back(const T& value) { emplace_back(value); }
    // Empty, with its memory given back.
    void clear()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace dedupix
