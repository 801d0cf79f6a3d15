/*
 * Keeps the buffer's bytes on the CPU and mirrors them into a GL buffer when the handle is asked
 * for. Writes only touch the bytes and raise version_; NativeHandle compares that with uploaded_
 * and creates or refreshes the GL object.
 */
#include "platform/render/ComputeBuffer.h"

#include <string>

#include "platform/render/GLInternal.h"

namespace Skerrow {

ComputeBuffer::ComputeBuffer(int count, int stride) : count_(count), stride_(stride) {
    if (count <= 0 || stride <= 0 || stride % 4 != 0)
        throw std::invalid_argument("ComputeBuffer: count " + std::to_string(count) + " and stride " +
                                    std::to_string(stride) + " must be positive, the stride a multiple of 4");
    data_.assign(static_cast<size_t>(count) * static_cast<size_t>(stride), 0);
}

ComputeBuffer::~ComputeBuffer() {
    Release();
}

void ComputeBuffer::SetBytes(const void* data, size_t bytes) {
    if (bytes > data_.size())
        throw std::out_of_range("ComputeBuffer: " + std::to_string(bytes) + " bytes do not fit in " +
                                std::to_string(data_.size()));
    // Fewer bytes than the buffer holds leave the tail as it was.
    if (bytes) std::memcpy(data_.data(), data, bytes);
    ++version_;
}

void ComputeBuffer::Release() {
    // A name from an earlier device must not be deleted, as the current one may have reused the
    // number.
    if (gl_ && gl::Alive(glGeneration_)) glDeleteBuffers(1, &gl_);
    gl_ = 0;
    count_ = 0;
    data_.clear();
    ++version_;
}

uint32_t ComputeBuffer::NativeHandle() const {
    if (!IsValid() || !gl::Alive(gl::Generation())) return 0;
    if (glGeneration_ != gl::Generation()) {
        // The old name is forgotten and the CPU copy fills a new buffer.
        gl_ = 0;
        uploaded_ = 0;
        glGeneration_ = gl::Generation();
    }
    if (!gl_) {
        glCreateBuffers(1, &gl_);
        // This storage cannot be resized, and the flag is what permits the glNamedBufferSubData
        // update below.
        glNamedBufferStorage(gl_, static_cast<GLsizeiptr>(data_.size()), data_.data(),
                             GL_DYNAMIC_STORAGE_BIT);
        uploaded_ = version_;
    } else if (uploaded_ != version_) {
        glNamedBufferSubData(gl_, 0, static_cast<GLsizeiptr>(data_.size()), data_.data());
        uploaded_ = version_;
    }
    return gl_;
}

} // namespace Skerrow
