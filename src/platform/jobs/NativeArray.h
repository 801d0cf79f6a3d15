#pragma once
// platform/jobs/NativeArray: a fixed-length buffer of plain values that jobs read and write.
//
// Owned (move-only), sized once, zero-filled, 64-byte aligned, so a job can stream it with wide
// loads. Dispose is safe to call any number of times; the destructor disposes too. A job that
// holds the data pointer must be completed before the buffer is disposed or destroyed.
#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace Skerrow::Jobs {

template <class T>
class NativeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "native buffers hold plain values only");

public:
    static constexpr std::size_t kAlignment = 64;

    NativeArray() = default;
    /// A new zero-filled buffer of `length` elements (a negative length is a caller error).
    explicit NativeArray(int length) { Allocate(length); }
    /// A new buffer holding a copy of `values`.
    explicit NativeArray(std::span<const T> values) {
        Allocate(static_cast<int>(values.size()));
        if (!values.empty()) std::memcpy(data_, values.data(), values.size_bytes());
    }
    ~NativeArray() { Dispose(); }

    NativeArray(const NativeArray&) = delete;
    NativeArray& operator=(const NativeArray&) = delete;
    NativeArray(NativeArray&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), length_(std::exchange(o.length_, 0)),
          created_(std::exchange(o.created_, false)) {}
    NativeArray& operator=(NativeArray&& o) noexcept {
        if (this != &o) {
            Dispose();
            data_ = std::exchange(o.data_, nullptr);
            length_ = std::exchange(o.length_, 0);
            created_ = std::exchange(o.created_, false);
        }
        return *this;
    }

    /// Releases the memory; the buffer reads as not created and of length 0 afterwards.
    void Dispose() {
        if (data_) ::operator delete (data_, std::align_val_t{kAlignment});
        data_ = nullptr;
        length_ = 0;
        created_ = false;
    }

    bool IsCreated() const { return created_; }
    int Length() const { return length_; }
    bool empty() const { return length_ == 0; }

    /// Checked element access (throws std::out_of_range); hot loops use data().
    T& operator[](int i) { return data_[Check(i)]; }
    const T& operator[](int i) const { return data_[Check(i)]; }

    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + length_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + length_; }
    std::span<T> AsSpan() { return {data_, static_cast<std::size_t>(length_)}; }
    std::span<const T> AsSpan() const { return {data_, static_cast<std::size_t>(length_)}; }

    /// Copies min(length, values.size()) elements from values.
    void CopyFrom(std::span<const T> values) {
        const std::size_t n = std::min(values.size(), static_cast<std::size_t>(length_));
        if (n) std::memcpy(data_, values.data(), n * sizeof(T));
    }

private:
    void Allocate(int length) {
        if (length < 0) throw std::length_error("NativeArray: negative length " + std::to_string(length));
        if (length > 0) {
            const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(T);
            data_ = static_cast<T*>(::operator new (bytes, std::align_val_t{kAlignment}));
            std::memset(static_cast<void*>(data_), 0, bytes);
        }
        length_ = length;
        created_ = true;
    }
    int Check(int i) const {
        if (i < 0 || i >= length_)
            throw std::out_of_range("NativeArray: index " + std::to_string(i) + " outside length " +
                                    std::to_string(length_));
        return i;
    }

    T* data_ = nullptr;
    int length_ = 0;
    bool created_ = false;
};

} // namespace Skerrow::Jobs
