#pragma once
// A fixed-size table whose entries take memory only once they are written.
// A channel has room for 100 patterns and 100 stored waveforms of about
// 25-43 KB each, yet most sessions use a handful or none: keeping them all
// in the session record would make every open clear megabytes.
//
// An entry that was never written (or was released) reads as a
// default-constructed entry, exactly as it would in a fully allocated table.
// Writing through the non-const operator[] allocates the entry first, so the
// table behaves like the array it replaces; reading code should go through a
// const reference, which never allocates.
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>

namespace vorpel {

template <typename Entry, size_t N>
class SparseTable {
public:
    SparseTable() = default;
    SparseTable(SparseTable&&) noexcept = default;
    SparseTable& operator=(SparseTable&&) noexcept = default;
    // Copies hold their own entries, like copies of an array.
    SparseTable(const SparseTable& other) { CopyFrom(other); }
    SparseTable& operator=(const SparseTable& other) {
        if (this != &other) {
            SparseTable copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    static constexpr size_t size() { return N; }

    // The entry, or a default entry when it holds no memory. Never allocates.
    const Entry& operator[](size_t index) const {
        const std::unique_ptr<Entry>& entry = entries_[index];
        return entry ? *entry : Empty();
    }

    // The entry for writing, allocated (default-constructed) on first use.
    // Throws std::bad_alloc when memory runs out; the table is then unchanged.
    Entry& operator[](size_t index) {
        std::unique_ptr<Entry>& entry = entries_[index];
        if (!entry) {
            entry = std::make_unique<Entry>();
        }
        return *entry;
    }

    // Allocates entries 0..count-1 without changing what they read as, so
    // that a caller can make sure of the memory before it changes anything.
    void Reserve(size_t count) {
        for (size_t index = 0; index < count && index < N; ++index) {
            (*this)[index];
        }
    }

    bool Holds(size_t index) const { return entries_[index] != nullptr; }

    // Gives the entry's memory back; it reads as a default entry again.
    void Release(size_t index) { entries_[index].reset(); }

    void ReleaseAll() {
        for (std::unique_ptr<Entry>& entry : entries_) {
            entry.reset();
        }
    }

    // How many entries hold memory.
    size_t HeldCount() const {
        size_t held = 0;
        for (const std::unique_ptr<Entry>& entry : entries_) {
            held += entry ? 1 : 0;
        }
        return held;
    }

    // Read-only iteration over all N entries, held or not.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator() = default;
        const_iterator(const SparseTable* table, size_t index) : table_(table), index_(index) {}
        reference operator*() const { return (*table_)[index_]; }
        pointer operator->() const { return &(*table_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const SparseTable* table_ = nullptr;
        size_t index_ = 0;
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, N); }

private:
    static const Entry& Empty() {
        static const Entry empty{};
        return empty;
    }

    void CopyFrom(const SparseTable& other) {
        for (size_t index = 0; index < N; ++index) {
            if (other.entries_[index]) {
                entries_[index] = std::make_unique<Entry>(*other.entries_[index]);
            }
        }
    }

    std::array<std::unique_ptr<Entry>, N> entries_{};
};

}  // namespace vorpel
