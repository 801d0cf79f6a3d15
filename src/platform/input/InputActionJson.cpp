// Action assets from JSON text in the published action-asset form.
#include "platform/input/InputAction.h"
#include "platform/scene/DataFile.h"

namespace Skerrow {

namespace {

using Json = DataNode;

// Where in the asset we are, for error messages: `maps[0] "BoatControls" > bindings[3]`.
struct Where {
    // Then leaves the parent untouched and returns a longer location, so sibling entries can
    // extend the same one. From an empty top, Then("maps[0]") and Then("\"Boat\"") give `maps[0] >
    // "Boat"`.
    std::string text;
    Where Then(const std::string& more) const { return {text.empty() ? more : text + " > " + more}; }
    [[noreturn]] void Fail(const std::string& why) const {
        throw InputAssetError("action asset: " + (text.empty() ? "" : text + ": ") + why);
    }
};

// An explicit null counts as an absent field, so optional readers fall back to their defaults and
// required ones fail. The returned pointer refers into the parsed tree and must not outlive it.
const Json* Field(const Json& obj, const char* key) {
    const Json& f = obj[key];
    return f.IsNull() ? nullptr : &f;
}

// `required` demands only that the field is present: "" passes, which is why callers that need a
// real name test for empty themselves. A value of the wrong type fails even when the field is
// optional.
std::string String(const Json& obj, const char* key, const Where& w, bool required = false) {
    const Json* f = Field(obj, key);
    if (!f) {
        if (required) w.Fail(std::string("missing \"") + key + "\"");
        return {};
    }
    if (!f->IsString()) w.Fail(std::string("\"") + key + "\" must be a string");
    return f->AsString({});
}

bool Bool(const Json& obj, const char* key, const Where& w) {
    const Json* f = Field(obj, key);
    if (!f) return false;
    if (!f->IsBool()) w.Fail(std::string("\"") + key + "\" must be true or false");
    return f->AsBool(false);
}

const Json* Array(const Json& obj, const char* key, const Where& w) {
    const Json* f = Field(obj, key);
    if (!f) return nullptr;
    if (!f->IsArray()) w.Fail(std::string("\"") + key + "\" must be an array");
    return f;
}

InputActionType ActionType(const std::string& t, const Where& w) {
    // String returns "" for an absent field, so an action without a type becomes a Value action.
    if (t.empty() || NamesEqual(t, "Value")) return InputActionType::Value;
    if (NamesEqual(t, "Button")) return InputActionType::Button;
    if (NamesEqual(t, "PassThrough")) return InputActionType::PassThrough;
    w.Fail("unknown action type \"" + t + "\" (Value, Button or PassThrough)");
}

// Adds the map to the asset first and then fills it through `map`, actions before bindings
// whatever their order in the text. A failure midway leaves a half-filled map behind, which is
// harmless because ReadAsset then drops the whole asset.
void ReadMap(InputActionAsset& asset, const Json& jm, const Where& at) {
    if (!jm.IsObject()) at.Fail("must be an object");
    const std::string name = String(jm, "name", at, true);
    if (name.empty()) at.Fail("\"name\" is empty");
    // From here on errors carry both the index and the name, since an index alone is hard to find
    // in a long asset.
    const Where w = at.Then("\"" + name + "\"");
    InputActionMap* map = nullptr;
    const std::string mapId = String(jm, "id", w); // outside the try: its error carries its own place
    try {
        map = &asset.AddActionMap(name, mapId);
    } catch (const InputAssetError& e) {
        w.Fail(e.what());
    }

    if (const Json* actions = Array(jm, "actions", w)) {
        for (size_t i = 0; i < actions->size(); ++i) {
            const Json& ja = (*actions)[i];
            const Where wa = w.Then("actions[" + std::to_string(i) + "]");
            if (!ja.IsObject()) wa.Fail("must be an object");
            const std::string an = String(ja, "name", wa, true);
            if (an.empty()) wa.Fail("\"name\" is empty");
            // Only a bad type is reported with the action's name after its index, as in
            // `actions[2] > "Steer"`; the other errors of an action stop at the index.
            const InputActionType type = ActionType(String(ja, "type", wa), wa.Then("\"" + an + "\""));
            // Read before the try, whose handler adds the place to errors that lack it.
            const std::string id = String(ja, "id", wa), control = String(ja, "expectedControlType", wa),
                              processors = String(ja, "processors", wa),
                              interactions = String(ja, "interactions", wa);
            const bool initialStateCheck = Bool(ja, "initialStateCheck", wa);
            try {
                map->AddAction(an, type, id, control, processors, interactions, initialStateCheck);
            } catch (const InputAssetError& e) {
                wa.Fail(e.what());
            }
        }
    }

    if (const Json* bindings = Array(jm, "bindings", w)) {
        for (size_t i = 0; i < bindings->size(); ++i) {
            const Json& jb = (*bindings)[i];
            const Where wb = w.Then("bindings[" + std::to_string(i) + "]");
            if (!jb.IsObject()) wb.Fail("must be an object");
            InputBinding b;
            b.name = String(jb, "name", wb);
            b.id = String(jb, "id", wb);
            b.path = String(jb, "path", wb);
            b.interactions = String(jb, "interactions", wb);
            b.processors = String(jb, "processors", wb);
            b.groups = String(jb, "groups", wb);
            b.action = String(jb, "action", wb);
            b.isComposite = Bool(jb, "isComposite", wb);
            b.isPartOfComposite = Bool(jb, "isPartOfComposite", wb);
            try {
                map->AddBinding(std::move(b));
            } catch (const InputAssetError& e) {
                // rfind with position 0 is a starts-with test. For i = 3, "binding 3: bad path" is
                // cut to "bad path", while a message with another number or no prefix stays whole.
                std::string why = e.what();
                // The location already names the binding.
                if (const std::string prefix = "binding " + std::to_string(i) + ": ";
                    why.rfind(prefix, 0) == 0)
                    why = why.substr(prefix.size());
                wb.Fail(why);
            }
        }
    }
}

// Unlike a map, a scheme is completed locally and handed over last, so a bad device entry fails
// before the asset has seen any of the scheme.
void ReadScheme(InputActionAsset& asset, const Json& js, const Where& at) {
    if (!js.IsObject()) at.Fail("must be an object");
    InputControlScheme s;
    s.name = String(js, "name", at, true);
    if (s.name.empty()) at.Fail("\"name\" is empty");
    const Where w = at.Then("\"" + s.name + "\"");
    s.bindingGroup = String(js, "bindingGroup", w);
    if (const Json* devices = Array(js, "devices", w)) {
        for (size_t i = 0; i < devices->size(); ++i) {
            const Json& jd = (*devices)[i];
            const Where wd = w.Then("devices[" + std::to_string(i) + "]");
            if (!jd.IsObject()) wd.Fail("must be an object");
            InputControlScheme::DeviceRequirement r;
            // The path must be present but may be an empty string here; only its presence and type
            // are checked.
            r.controlPath = String(jd, "devicePath", wd, true);
            r.isOptional = Bool(jd, "isOptional", wd);
            r.isOR = Bool(jd, "isOR", wd);
            s.deviceRequirements.push_back(std::move(r));
        }
    }
    try {
        asset.AddControlScheme(std::move(s));
    } catch (const InputAssetError& e) {
        w.Fail(e.what());
    }
}

// Parses the text, then fills one asset from the tree: maps first, control schemes second. Absent
// arrays add nothing, so `{}` gives an asset with an empty name. The unique_ptr owns the asset
// throughout, so an exception from any reader frees what was built so far.
std::unique_ptr<InputActionAsset> ReadAsset(std::string_view text) {
    std::string error;
    const std::optional<Json> parsed = Json::Parse(text, &error);
    // There is no location yet, so the parser's message completes the sentence itself instead of
    // going through Where::Fail.
    if (!parsed) throw InputAssetError("action asset is " + error);
    const Json& root = *parsed;
    const Where top;
    if (!root.IsObject()) top.Fail("the text must hold a JSON object");
    auto asset = std::make_unique<InputActionAsset>(String(root, "name", top));
    if (const Json* maps = Array(root, "maps", top))
        for (size_t i = 0; i < maps->size(); ++i)
            ReadMap(*asset, (*maps)[i], top.Then("maps[" + std::to_string(i) + "]"));
    if (const Json* schemes = Array(root, "controlSchemes", top))
        for (size_t i = 0; i < schemes->size(); ++i)
            ReadScheme(*asset, (*schemes)[i], top.Then("controlSchemes[" + std::to_string(i) + "]"));
    return asset;
}

} // namespace

// Either returns a complete asset or throws; the result is not null.
std::unique_ptr<InputActionAsset> InputActionAsset::FromJson(std::string_view text) {
    return ReadAsset(text);
}

} // namespace Skerrow
