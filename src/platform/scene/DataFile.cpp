#include "platform/scene/DataFile.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace Skerrow {

namespace {
const DataNode kNull;
} // namespace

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
        default:
            break;
        }
        return n;
    }
};

std::optional<DataNode> DataNode::Parse(std::string_view text, std::string* error) {
    try {
        return DataNodeBuilder::From(nlohmann::ordered_json::parse(text));
    } catch (const nlohmann::json::parse_error& e) {
        if (error) *error = std::string("not valid JSON: ") + e.what();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

bool DataNode::IsWholeNumber() const {
    return type_ == Type::Number && std::isfinite(number_) && std::floor(number_) == number_;
}

bool DataNode::Has(std::string_view key) const {
    for (const auto& [k, v] : members_)
        if (k == key) return true;
    return false;
}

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
