/*
 * Turns JSON text into a tree of DataNode values and checks its fields for loaders. ReadDataFile
 * reads the whole file and hands the text to DataNode::Parse, which lets the library parse it and
 * then copies the result into nodes through DataNodeBuilder. Library exceptions stop in Parse and
 * become an empty result with a message. DataReader then tests single nodes, and its readers
 * report through Fail, which keeps the first fault.
 */
#include "platform/scene/DataFile.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

namespace Skerrow {

namespace {
// Lookups return references, so a miss needs a node that outlives the call. Chains work for the
// same reason: with "a" missing, doc["a"]["b"] searches this node's empty members and yields it
// again.
const DataNode kNull;
} // namespace

// A friend of DataNode that fills its private fields, which keeps the library's types out of the
// header.
struct DataNodeBuilder {
    static DataNode From(const nlohmann::ordered_json& j) {
        DataNode n;
        switch (j.type()) {
        case nlohmann::ordered_json::value_t::boolean:
            n.type_ = DataNode::Type::Bool;
            n.bool_ = j.get<bool>();
            break;
        case nlohmann::ordered_json::value_t::number_integer:
        case nlohmann::ordered_json::value_t::number_unsigned:
        case nlohmann::ordered_json::value_t::number_float:
            n.type_ = DataNode::Type::Number;
            // Integers become doubles as well, so those beyond 2^53 may be rounded.
            n.number_ = j.get<double>();
            break;
        case nlohmann::ordered_json::value_t::string:
            n.type_ = DataNode::Type::String;
            n.string_ = j.get<std::string>();
            break;
        case nlohmann::ordered_json::value_t::array:
            n.type_ = DataNode::Type::Array;
            n.items_.reserve(j.size());
            for (const auto& e : j)
                n.items_.push_back(From(e));
            break;
        case nlohmann::ordered_json::value_t::object:
            n.type_ = DataNode::Type::Object;
            for (const auto& [k, v] : j.items())
                n.members_.emplace_back(k, From(v));
            break;
        // Null, and any kind not listed above, stays a Null node.
        default:
            break;
        }
        return n;
    }
};

namespace {
// "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> the useful part.
std::string Readable(const nlohmann::json::exception& e) {
    std::string what = e.what();
    if (const size_t cut = what.find("] "); cut != std::string::npos) what = what.substr(cut + 2);
    return what;
}

// The library reports a number too large for a double without a place; find it in the text.
std::string OverflowPlace(std::string_view text, const std::string& what) {
    const size_t open = what.find('\''), close = what.rfind('\'');
    if (open == std::string::npos || close <= open + 1) return what;
    const std::string token = what.substr(open + 1, close - open - 1);
    const size_t at = text.find(token);
    if (at == std::string_view::npos) return what;
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
        ++column;
        if (text[i] == '\n') {
            ++line;
            column = 1;
        }
    }
    return "number " + token + " at line " + std::to_string(line) + ", column " + std::to_string(column) +
           " is out of range";
}
} // namespace

std::optional<DataNode> DataNode::Parse(std::string_view text, std::string* error) {
    // The parser keeps its own stack, but building and destroying nodes recurses once per level:
    // a file must not be able to take that past the thread's stack.
    struct TooDeep {};
    const auto limitDepth = [](int depth, nlohmann::ordered_json::parse_event_t event,
                               nlohmann::ordered_json&) {
        using Event = nlohmann::ordered_json::parse_event_t;
        // The outermost container starts at depth 0, so 256 levels use depths 0 to 255 and the
        // next one throws. Returning false instead would only drop that value and let the parse go
        // on.
        if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxDepth)
            throw TooDeep{};
        return true;
    };
    // The handlers run from specific to general: parse_error and out_of_range derive from the
    // library's exception, which would catch them first if it stood above. TooDeep derives from
    // nothing and needs its own handler.
    try {
        return DataNodeBuilder::From(nlohmann::ordered_json::parse(text, limitDepth));
    } catch (const TooDeep&) {
        if (error)
            *error = "nested too deeply (more than " + std::to_string(kMaxDepth) +
                     " levels of arrays and objects)";
    } catch (const nlohmann::json::parse_error& e) {
        if (error) *error = "not valid JSON: " + Readable(e);
    } catch (const nlohmann::json::out_of_range& e) {
        if (error) *error = "not valid JSON: " + OverflowPlace(text, Readable(e));
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = "not valid JSON: " + Readable(e);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

std::optional<DataNode> ReadDataFile(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    // Inserting an empty buffer sets the fail bit on text, so an empty file is also reported here
    // as unreadable and never reaches the parser.
    if (!in || !text) {
        if (error) *error = path.string() + ": cannot read the file";
        return std::nullopt;
    }
    std::string why;
    auto doc = DataNode::Parse(text.str(), &why);
    if (!doc && error) *error = path.string() + ": " + why;
    return doc;
}

// ---- field readers ----------------------------------------------------------------------------------

std::string DataReader::Message(const std::string& field, const std::string& problem) const {
    return source_ + ": field '" + field + "' " + problem;
}

bool DataReader::Fail(const std::string& field, const std::string& problem) {
    // Later faults are dropped but still return false, so a loader may go on checking and report
    // the earliest one.
    if (error_.empty()) error_ = Message(field, problem);
    return false;
}

bool DataReader::Expect(const DataNode& n, const std::string& field, DataNode::Type t) {
    if (n.type() == t) return true;
    // An explicit null in the file looks the same as an absent key here, and both are reported as
    // missing.
    if (n.IsNull()) return Fail(field, "is missing");
    return Fail(field,
                std::string("must be ") + DataNode::Describe(t) + ", not " + DataNode::Describe(n.type()));
}

bool DataReader::Number(const DataNode& n, const std::string& field, float& out, double limit) {
    if (!Expect(n, field, DataNode::Type::Number)) return false;
    const double v = n.AsNumber(0);
    // The default limit lies just below the largest float, which keeps the narrowing cast in
    // range. On failure out keeps its old value.
    if (!std::isfinite(v) || std::fabs(v) > limit) return Fail(field, "is out of range");
    out = static_cast<float>(v);
    return true;
}

bool DataReader::Whole(const DataNode& n, const std::string& field, int& out) {
    if (!Expect(n, field, DataNode::Type::Number)) return false;
    const double v = n.AsNumber(0.5);
    if (!n.IsWholeNumber()) return Fail(field, "must be a whole number");
    // Tested before the cast, because converting a double outside int's range is undefined:
    // 3000000000 is whole but is refused here.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return Fail(field, "is out of range");
    out = static_cast<int>(v);
    return true;
}

// The caller's out must have room for count floats. Elements are written as they are read, so a
// fault at index 2 leaves out[0] and out[1] already changed.
bool DataReader::Vector(const DataNode& n, const std::string& field, float* out, std::size_t count,
                        double limit) {
    if (!Expect(n, field, DataNode::Type::Array)) return false;
    if (n.size() != count) return Fail(field, "must hold " + std::to_string(count) + " numbers");
    for (std::size_t i = 0; i < count; ++i)
        if (!Number(n[i], Element(field, i), out[i], limit)) return false;
    return true;
}

std::string DataReader::Member(const std::string& path, std::string_view key) {
    // A field at the root has an empty path and gets no leading dot.
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string DataReader::Element(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

bool DataNode::IsWholeNumber() const {
    // The finite test matters because floor of infinity equals itself and would pass as whole.
    return type_ == Type::Number && std::isfinite(number_) && std::floor(number_) == number_;
}

// True for a key whose value is null, which operator[] alone can't tell from an absent one.
bool DataNode::Has(std::string_view key) const {
    for (const auto& [k, v] : members_)
        if (k == key) return true;
    return false;
}

// A linear search in file order. The reference points into this node and is valid only while the
// node lives and is not assigned to.
const DataNode& DataNode::operator[](std::string_view key) const {
    for (const auto& [k, v] : members_)
        if (k == key) return v;
    return kNull;
}

const DataNode& DataNode::operator[](std::size_t index) const {
    return type_ == Type::Array && index < items_.size() ? items_[index] : kNull;
}

std::vector<std::string> DataNode::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : members_)
        keys.push_back(k);
    return keys;
}

// The phrases carry their own article because Expect sets them straight after "must be" and "not".
const char* DataNode::Describe(Type t) {
    switch (t) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return "true or false";
    case Type::Number:
        return "a number";
    case Type::String:
        return "a string";
    case Type::Array:
        return "an array";
    case Type::Object:
        return "an object";
    }
    return "?";
}

} // namespace Skerrow
