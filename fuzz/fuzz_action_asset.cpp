// libFuzzer target: action assets (the player's input bindings) from any text. Loading must either
// succeed or fail with the asset's own error; a loaded asset answers the game's lookups.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/input/InputAction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto asset = Skerrow::InputActionAsset::FromJson(text);
        for (const auto& map : asset->actionMaps())
            for (const auto& action : map->actions())
                (void)action->ReadValue<float>();
        (void)asset->FindAction("BoatControls/Steering");
        (void)asset->FindControlSchemeIndex("Keyboard");
    } catch (const Skerrow::InputAssetError&) {
        // The expected refusal of a bad asset.
    }
    return 0;
}
