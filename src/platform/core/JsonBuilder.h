#pragma once
// platform/core/JsonBuilder: writing JSON documents (results files and other tool output).
//
// Offers: JsonBuilder, a JSON value built in code (objects keep their keys in insertion order) and
// dumped as text. Floats are written with the shortest decimal text that reads back as the same
// float, so 12.345f is written 12.345, not 12.345000267028809. Non-finite numbers, which JSON
// cannot hold, are written as null.
// Hides: nlohmann-json. (Reading JSON is platform/core/Json.)
#include <memory>
#include <string>
#include <string_view>

namespace Skerrow {

class JsonBuilder {
public:
    /// null
    JsonBuilder();
    ~JsonBuilder();
    JsonBuilder(const JsonBuilder& o);
    JsonBuilder& operator=(const JsonBuilder& o);
    JsonBuilder(JsonBuilder&&) noexcept;
    JsonBuilder& operator=(JsonBuilder&&) noexcept;

    static JsonBuilder Object();
    static JsonBuilder Array();
    static JsonBuilder Value(bool b);
    static JsonBuilder Value(int i);
    static JsonBuilder Value(float f);
    static JsonBuilder Value(double d);
    static JsonBuilder Value(std::string_view s);
    static JsonBuilder Value(const char* s) { return Value(std::string_view(s)); }

    /// Object member (turns a null into an object); replaces an existing member of that name.
    JsonBuilder& Set(std::string_view key, const JsonBuilder& value);
    template <class T>
    JsonBuilder& Set(std::string_view key, T value) {
        return Set(key, Value(value));
    }
    /// Array element (turns a null into an array).
    JsonBuilder& Append(const JsonBuilder& value);
    template <class T>
    JsonBuilder& Append(T value) {
        return Append(Value(value));
    }

    /// Compact text with indent < 0, else pretty-printed with that many spaces per level.
    std::string Dump(int indent = -1) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Skerrow
