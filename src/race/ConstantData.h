#pragma once
// The game's fixed tables: level names, lap choices, computer racers' names, the livery palette
// read from the colour swatch, and a seed taken from the local clock.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow {

struct Image;

class ConstantData {
public:
    ConstantData() = delete;

    static const std::array<std::string, 1> Levels;
    static const std::array<std::string, 11> AiNames;
    static const std::array<int, 4> Laps; // the lap counts the menu offers, in menu order

    /// Empty until the first palette request, then the swatch's pixels, bottom row first.
    static std::vector<ColorRGBA> ColorPalette;

    /// Resource path of the swatch image.
    static constexpr const char* kSwatchPath = "textures/colorSwatch";

    /// "level_" + Levels[level]; an index outside Levels throws std::out_of_range.
    static std::string GetLevelName(int level);
    /// year + month + day + hour + minute + second of the local clock (pinned by --clock).
    static int SeedNow();
    /// Fills ColorPalette once from the swatch. A missing or unreadable swatch is logged and
    /// leaves a one-colour (white) palette, so palette draws still work.
    static void GenerateColors();
    /// Palette entry `index`; outside the palette throws std::out_of_range.
    static ColorRGBA GetPaletteColor(int index);
    static int PaletteSize();
    /// Reseeds the global generator with SeedNow() + a draw from it, then draws the colour, so two
    /// requests in the same second from the same generator state give the same colour.
    static ColorRGBA GetRandomPaletteColor();

    /// Forgets the palette and the swatch, so the next request reloads them (tests).
    static void ResetPalette();

private:
    static std::shared_ptr<const Image> _colorPaletteRaw;
};

} // namespace Skerrow
