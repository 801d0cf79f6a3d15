/*
 * Wraps a single ordered_json value behind a pointer and builds documents from the leaves up. The
 * static functions make a value, Set and Append copy it into a container, and Dump turns the
 * finished tree into text. Because nested values are copied, changing a child after adding it
 * leaves the parent as it was.
 */
#include "platform/core/JsonBuilder.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace Skerrow {

struct JsonBuilder::Impl {
    nlohmann::ordered_json j;
};

JsonBuilder::JsonBuilder() : impl_(std::make_unique<Impl>()) {}
JsonBuilder::~JsonBuilder() = default;
JsonBuilder::JsonBuilder(const JsonBuilder& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
JsonBuilder& JsonBuilder::operator=(const JsonBuilder& o) {
    if (this != &o) *impl_ = *o.impl_;
    return *this;
}
// The source is left with a null impl_, so until something is move-assigned to it, it can only be
// destroyed.
JsonBuilder::JsonBuilder(JsonBuilder&& o) noexcept : impl_(std::move(o.impl_)) {}
JsonBuilder& JsonBuilder::operator=(JsonBuilder&& o) noexcept {
    impl_ = std::move(o.impl_);
    return *this;
}

JsonBuilder JsonBuilder::Object() {
    JsonBuilder b;
    b.impl_->j = nlohmann::ordered_json::object();
    return b;
}
JsonBuilder JsonBuilder::Array() {
    JsonBuilder b;
    b.impl_->j = nlohmann::ordered_json::array();
    return b;
}
JsonBuilder JsonBuilder::Value(bool v) {
    JsonBuilder b;
    b.impl_->j = v;
    return b;
}
JsonBuilder JsonBuilder::Value(int v) {
    JsonBuilder b;
    b.impl_->j = v;
    return b;
}
JsonBuilder JsonBuilder::Value(double v) {
    JsonBuilder b;
    // A non-finite number leaves the fresh builder at null.
    if (std::isfinite(v)) b.impl_->j = v;
    return b;
}
JsonBuilder JsonBuilder::Value(float v) {
    if (!std::isfinite(v)) return JsonBuilder();
    // The shortest text of the float, read back as a double, prints as that same short text.
    char buf[64];
    // Widening 0.1f directly would print 0.10000000149011612; going through the text "0.1" gives
    // the double 0.1 instead.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    std::from_chars(buf, res.ptr, d);
    return Value(d);
}
JsonBuilder JsonBuilder::Value(std::string_view v) {
    JsonBuilder b;
    b.impl_->j = std::string(v);
    return b;
}

JsonBuilder& JsonBuilder::Set(std::string_view key, const JsonBuilder& value) {
    // Anything that is not an object is discarded here, so calling Set on an array loses its
    // elements.
    if (!impl_->j.is_object()) impl_->j = nlohmann::ordered_json::object();
    impl_->j[std::string(key)] = value.impl_->j;
    return *this;
}

JsonBuilder& JsonBuilder::Append(const JsonBuilder& value) {
    if (!impl_->j.is_array()) impl_->j = nlohmann::ordered_json::array();
    impl_->j.push_back(value.impl_->j);
    return *this;
}

std::string JsonBuilder::Dump(int indent) const {
    // Replace rather than throw on text that is not valid UTF-8 (a player's name, say).
    return impl_->j.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace Skerrow
