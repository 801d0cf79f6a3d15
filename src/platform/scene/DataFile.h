#pragma once
// platform/scene/DataFile: read-only trees of JSON data files (courses, level layouts).
//
// Offers: DataNode::Parse, and queries that never throw: a missing key, an index past the end or
// a value of another type reads as the shared null node, and the typed getters give the caller's
// fallback for it. A parse error names the line and column.
// Hides: nlohmann-json. A DataNode owns its copy of the data.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Skerrow {

class DataNode {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    DataNode() = default;
    /// The document in `text`; nullopt with a message in `error` when it is not valid JSON.
    static std::optional<DataNode> Parse(std::string_view text, std::string* error = nullptr);

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsBool() const { return type_ == Type::Bool; }
    bool IsNumber() const { return type_ == Type::Number; }
    /// A number without a fractional part (3 or 3.0).
    bool IsWholeNumber() const;
    bool IsString() const { return type_ == Type::String; }
    bool IsArray() const { return type_ == Type::Array; }
    bool IsObject() const { return type_ == Type::Object; }

    bool Has(std::string_view key) const;
    const DataNode& operator[](std::string_view key) const;
    const DataNode& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    const DataNode& operator[](std::size_t index) const;
    /// Elements of an array or members of an object; 0 otherwise.
    std::size_t size() const { return type_ == Type::Array ? items_.size() : members_.size(); }
    /// Member names of an object in file order.
    std::vector<std::string> Keys() const;

    bool AsBool(bool fallback) const { return type_ == Type::Bool ? bool_ : fallback; }
    double AsNumber(double fallback) const { return type_ == Type::Number ? number_ : fallback; }
    std::string AsString(std::string fallback) const { return type_ == Type::String ? string_ : fallback; }

    /// The name of a type, for error messages ("a number", "an array" ...).
    static const char* Describe(Type t);

private:
    friend struct DataNodeBuilder;
    Type type_ = Type::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<DataNode> items_;
    std::vector<std::pair<std::string, DataNode>> members_;
};

} // namespace Skerrow
