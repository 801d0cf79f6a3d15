#pragma once
// platform/scene/DataFile: the one reader of the game's JSON data (courses, water data, action
// assets, level layouts).
//
// Offers: DataNode::Parse and ReadDataFile, queries that never throw (a missing key, an index past
// the end or a value of another type reads as the shared null node, and the typed getters give
// the caller's fallback for it), and DataReader, the field readers that name the file and the
// field in what they report ("course.json: field 'waypoints[2].width' must be a number, not a
// string"). A parse error names the line and column.
// Loaders report the same way: a result that is empty on failure, with the reason in `error`;
// the caller decides whether that fails the game or falls back to defaults with a logged line.
// Hides: nlohmann-json. A DataNode owns its copy of the data.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Skerrow {

class DataNode {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    /// Arrays and objects may nest this deep; a deeper document is refused ("nested too deeply").
    static constexpr int kMaxDepth = 256;

    DataNode() = default;
    /// The document in `text`; nullopt with a message in `error` when it is not valid JSON or
    /// nests deeper than kMaxDepth.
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
    std::string AsString(const std::string& fallback) const {
        return type_ == Type::String ? string_ : fallback;
    }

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

/// Reads `path` and parses it. Empty, with "<path>: <why>" in `error`, when the file cannot be read
/// or is not valid JSON.
std::optional<DataNode> ReadDataFile(const std::filesystem::path& path, std::string* error = nullptr);

/// Field readers for one data file. Each check names the field by its path from the document's
/// root ("planarSettings.m_Shadows", "waypoints[3].position[0]") and keeps the first fault as
/// "<source>: field '<path>' <problem>".
class DataReader {
public:
    explicit DataReader(std::string source) : source_(std::move(source)) {}

    const std::string& source() const { return source_; }
    /// The first fault, empty while there is none.
    const std::string& error() const { return error_; }
    bool ok() const { return error_.empty(); }

    /// "<source>: field '<field>' <problem>", for reports that are not faults (logged fallbacks).
    std::string Message(const std::string& field, const std::string& problem) const;
    /// Keeps Message(field, problem) unless a fault is kept already; returns false.
    bool Fail(const std::string& field, const std::string& problem);

    /// `n` has type `t`; otherwise a fault "is missing" or "must be <t>, not <n's type>".
    bool Expect(const DataNode& n, const std::string& field, DataNode::Type t);
    /// A finite number no larger than `limit` either way.
    bool Number(const DataNode& n, const std::string& field, float& out, double limit = 3.4028234e38);
    /// A whole number that fits an int.
    bool Whole(const DataNode& n, const std::string& field, int& out);
    /// An array of exactly `count` numbers, each as Number reads it.
    bool Vector(const DataNode& n, const std::string& field, float* out, std::size_t count,
                double limit = 3.4028234e38);

    /// Paths of members and elements: Member("a", "b") is "a.b", Element("a", 3) is "a[3]".
    static std::string Member(const std::string& path, std::string_view key);
    static std::string Element(const std::string& path, std::size_t index);

private:
    std::string source_;
    std::string error_;
};

} // namespace Skerrow
