#pragma once
// platform/render/ComputeBuffer: a GPU structured buffer (std430 storage buffer) of `count`
// elements of `stride` bytes. Keeps a CPU copy, so it can be filled and read with no device;
// the renderer uploads it on first use after a change and binds it by property name.
//
// Hides: the GL buffer object.
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <vector>

namespace Skerrow {

class ComputeBuffer {
public:
    /// Throws std::invalid_argument for a count or stride <= 0, or a stride not a multiple of 4.
    ComputeBuffer(int count, int stride);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    int count() const { return count_; }
    int stride() const { return stride_; }

    /// Copies elements in from the start; more elements than `count` throws std::out_of_range.
    template <class T>
    void SetData(std::span<const T> elements) {
        SetBytes(elements.data(), elements.size_bytes());
    }
    template <class T>
    void SetData(const std::vector<T>& elements) {
        SetBytes(elements.data(), elements.size() * sizeof(T));
    }
    void SetBytes(const void* data, size_t bytes);
    std::span<const uint8_t> bytes() const { return data_; }

    /// Frees the storage; the buffer is then invalid and binds as empty.
    void Release();
    bool IsValid() const { return count_ > 0; }

    /// Internal: the GL buffer for the current device (0 headless or released).
    uint32_t NativeHandle() const;

private:
    int count_, stride_;
    std::vector<uint8_t> data_;
    uint64_t version_ = 1;
    mutable uint32_t gl_ = 0;
    mutable uint64_t glGeneration_ = 0, uploaded_ = 0;
};

} // namespace Skerrow
