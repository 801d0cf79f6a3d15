// The UI painter: Dear ImGui's font atlas and draw lists turn the laid-out tree into one overlay
// list per frame. The tree decides layout; ImGui only rasterises glyphs and builds triangles.
//
// [SECTION] fonts
// [SECTION] text
// [SECTION] drawing
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/render/Overlay.h"
#include "platform/render/Texture.h"
#include "platform/ui/UiInternal.h"

namespace Skerrow::uidetail {
namespace {

// Paints the widget tree through a private ImGui context: fonts are rasterised into one atlas
// texture, widgets become shapes and text in ImGui's background draw list, and the finished lists
// go to the overlay frame as vertices, indices and commands. Paint drives this: it matches the
// fonts to the canvas scale, lays out the tree, then draws graphics, focus ring and caret.
// Measuring outside a paint goes through the same fonts and sizes, so carets and elided text agree
// with what is drawn. Fonts have to be built before one is picked, and a rebuild invalidates the
// picked pointers.
static_assert(sizeof(ImDrawVert) == sizeof(OverlayVertex),
              "overlay vertices are ImGui's, handed over as they are");
// ImGui's index buffer is passed on untouched, so an ImGui configured with 32-bit indices has to
// fail here at compile time.
static_assert(sizeof(ImDrawIdx) == 2, "the overlay pass draws 16-bit indices");

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Reference pixel sizes rasterised; a label takes the smallest at or above its size. The two
// largest carry the characters of big numerals and short shouts only ("3", "GO!").
constexpr std::array<float, 7> kTiers{14, 20, 28, 40, 56, 96, 160};
// The first five tiers, 14 to 56, carry kFullRanges; 96 and 160 carry kShoutRanges, which keeps
// the atlas from filling with huge glyphs.
constexpr int kFullTiers = 5;
// Latin, Latin-1, Latin Extended-A, general punctuation (dashes, quotes, the ellipsis), arrows,
// and the geometric shapes the HUD uses for markers.
const ImWchar kFullRanges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2190, 0x2193, 0x25B2, 0x25C4, 0};
// Space to underscore covers digits, capitals and much ASCII punctuation, but no lower case. ImGui
// keeps the pointer to a range table until the atlas is built, so the tables must outlive the
// build.
const ImWchar kShoutRanges[] = {0x0020, 0x005F, 0};
// Cap on a rasterised glyph size in screen pixels; bigger text is scaled up from it.
constexpr float kMaxGlyphPx = 220;
// Used where a font has no U+2026 glyph, as in the two shout tiers.
const std::string kDots = "...";

// Empty means the DejaVu paths above. A function-local static exists from its first use, whichever
// file's initialisers run first.
std::string& FontPathOverride() {
    static std::string p;
    return p;
}

// A file that cannot be opened gives an empty vector, which EnsureFonts takes as "no such font".
std::vector<char> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

} // namespace

// Owns the context, the font bytes and the atlas texture. The context's atlas points into the
// other two, so they are members that outlast the destructor's DestroyContext.
class ImGuiPainter final : public Painter {
public:
    explicit ImGuiPainter(UiSystem& s) : system_(s) {
        // ImGui's current context is global, so whichever one was current is put back once this
        // one is set up.
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ctx_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx_);
        ImGuiIO& io = ImGui::GetIO();
        // Null names stop ImGui from keeping its settings and log files in the working directory.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui::SetCurrentContext(previous);
    }

    ~ImGuiPainter() override {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::DestroyContext(ctx_);
        // If this painter's own context was current, it has just been destroyed and must not be
        // made current again.
        if (previous != ctx_) ImGui::SetCurrentContext(previous);
    }

    bool hasDejaVu() override {
        EnsureFonts(system_.canvasScale());
        return dejaVu_;
    }

    // ---- [SECTION] fonts ----------------------------------------------------------------------

    void EnsureFonts(float scale) {
        // Rebuilding is costly, so scale changes under 0.001 keep the fonts. Any real change
        // replaces all of them, so an ImFont pointer must not be held across a call to this
        // method.
        if (built_ && std::abs(scale - builtScale_) < 1e-3f) return;
        // Measuring can come from outside a paint, when another context or none is current, and
        // GetIO reads the current one.
        Use use(ctx_);
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        // Clear frees the ImFont objects, so the table pointing at them is emptied with it.
        atlas.Clear();
        fonts_ = {};
        // The files are read once per painter, found or not. Later rebuilds reuse the bytes, and
        // the warning is logged a single time.
        if (!triedFiles_) {
            triedFiles_ = true;
            const std::string regular = FontPathOverride().empty() ? kRegularFont : FontPathOverride();
            regularData_ = ReadFile(regular);
            // An override replaces both weights, so bold labels then look like regular ones.
            boldData_ = ReadFile(FontPathOverride().empty() ? kBoldFont : FontPathOverride());
            // True for whatever regular file was read, an override included.
            dejaVu_ = !regularData_.empty();
            if (!dejaVu_)
                Log::Warning("ui: the font " + regular +
                             " cannot be read (install fonts-dejavu-core); text uses the built-in font");
            // Without a bold file, bold labels fall back to the regular face. If both are empty,
            // the built-in font is used below.
            if (boldData_.empty()) boldData_ = regularData_;
        }
        for (size_t i = 0; i < kTiers.size(); ++i)
            for (int bold = 0; bold < 2; ++bold) {
                // At scale 1.5 the 56 tier is rasterised at 84 px, while the 160 tier would need
                // 240 and stops at 220.
                const float px = std::min(kTiers[i] * scale, kMaxGlyphPx);
                ImFontConfig cfg;
                // The bytes belong to the vectors and serve seven tiers and later rebuilds, so the
                // atlas must not free them.
                cfg.FontDataOwnedByAtlas = false;
                // Small glyphs gain from sub-pixel placement, which horizontal oversampling pays
                // for with atlas width. From 40 px on, glyphs snap to whole pixels instead.
                cfg.OversampleH = px < 40 ? 2 : 1;
                cfg.OversampleV = 1;
                cfg.PixelSnapH = px >= 40;
                cfg.GlyphRanges = i < kFullTiers ? kFullRanges : kShoutRanges;
                ImFont* f = nullptr;
                std::vector<char>& data = bold ? boldData_ : regularData_;
                if (!data.empty()) {
                    f = atlas.AddFontFromMemoryTTF(data.data(), static_cast<int>(data.size()), px, &cfg);
                } else {
                    // The default font would otherwise come at its own fixed size rather than the
                    // tier's.
                    cfg.SizePixels = px;
                    f = atlas.AddFontDefault(&cfg);
                }
                fonts_[i][bold] = f;
            }
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        if (!atlas.Build()) Log::Error("ui: the font atlas could not be built");
        atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
        // A failed build can leave both sizes at 0; the texture still gets one pixel so that it
        // exists.
        texture_ = std::make_shared<Texture2D>(std::max(w, 1), std::max(h, 1), TextureFormat::RGBA32, false);
        std::vector<ColorRGBA> colors(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i] = {pixels[i * 4] / 255.0f, pixels[i * 4 + 1] / 255.0f, pixels[i * 4 + 2] / 255.0f,
                         pixels[i * 4 + 3] / 255.0f};
        // Row 0 of the atlas becomes texture row 0, so ImGui's v (0 at its first row) holds.
        if (!colors.empty()) texture_->SetPixels(colors);
        texture_->Apply(false);
        // ImGui copies this id into its text commands, and Paint turns it back into a texture. The
        // id is a bare pointer; texture_ keeps the object alive.
        atlas.SetTexID(texture_.get());
        built_ = true;
        builtScale_ = scale;
        // The bytes are U+2026 in UTF-8. The built-in font gets three dots.
        ellipsis_ = dejaVu_ ? "\xE2\x80\xA6" : "...";
    }

    /// The rasterised size for a label: the smallest tier at or above its reference size, so
    /// the choice (and the characters it carries) does not change with the screen.
    ImFont* FontFor(const Label& l, float scale) {
        (void)scale;
        // Size 26 skips 14 and 20 and takes 28. The half unit lets 20.4 stay on tier 20, and sizes
        // above 160 take the last tier and are scaled up.
        size_t i = 0;
        while (i + 1 < kTiers.size() && kTiers[i] < l.fontSize - 0.5f)
            ++i;
        return fonts_[i][l.bold ? 1 : 0];
    }

    // ---- [SECTION] text -----------------------------------------------------------------------

    float TextWidth(const Label& label, std::string_view text) override {
        const float scale = system_.canvasScale();
        EnsureFonts(scale);
        const float px = label.fontSize * scale;
        // Begin and end are both passed because the view need not be zero-terminated: CaretIndexAt
        // measures prefixes of a longer string.
        return FontFor(label, scale)->CalcTextSizeA(px, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
    }

    // Returns the label's own cached string, so the reference holds until the label's text is
    // worked out again. The fonts must already fit the scale.
    const std::string& ShownRef(Label& l, float scale) {
        const float px = l.fontSize * scale;
        const float width = l.rect().screenRect().width;
        // Reused while the text version, the width and the pixel size are the same; eliding
        // measures the text many times over and would be slow on each paint.
        if (l.shownVersion_ == l.version_ && l.shownWidth_ == width && l.shownPx_ == px) return l.shown_;
        l.shownVersion_ = l.version_;
        l.shownWidth_ = width;
        l.shownPx_ = px;
        l.shown_ = l.text_;
        // Clip and Wrap keep the whole text; the drawing deals with what does not fit.
        if (l.overflow != TextOverflow::Ellipsis) return l.shown_;
        ImFont* f = FontFor(l, scale);
        // The big sizes carry few characters; they elide with three dots.
        const std::string& ellipsis = f->FindGlyphNoFallback(0x2026) ? ellipsis_ : kDots;
        // Measures at the drawn size, which can differ from the rasterised size of the font.
        auto measure = [&](const std::string& s) { return f->CalcTextSizeA(px, FLT_MAX, 0, s.c_str()).x; };
        // Half a pixel of slack keeps rounding in the layout from eliding a text that just fits.
        if (measure(l.shown_) <= width + 0.5f) return l.shown_;
        // Drop characters from the end until the rest and the ellipsis fit.
        std::string cut = l.text_;
        while (!cut.empty()) {
            // Steps back over UTF-8 continuation bytes so that a character goes as a whole: in
            // "Zo" plus a two-byte letter, n moves from 3 to 2 and "Zo" remains.
            size_t n = cut.size() - 1;
            while (n > 0 && (static_cast<unsigned char>(cut[n]) & 0xC0) == 0x80)
                --n;
            cut.resize(n);
            // Spaces before the cut go too, so "Play now" shortens to "Play..." and not "Play
            // ...".
            while (!cut.empty() && cut.back() == ' ')
                cut.pop_back();
            if (measure(cut + ellipsis) <= width + 0.5f) break;
        }
        // When no character fits, the ellipsis stands alone; when even that is too wide, the label
        // shows nothing.
        l.shown_ = cut.empty() && measure(ellipsis) > width + 0.5f ? std::string() : cut + ellipsis;
        return l.shown_;
    }

    std::string Shown(const Label& label) override {
        EnsureFonts(system_.canvasScale());
        // The cast is for the cache fields alone; the label's text and settings are not changed.
        return ShownRef(const_cast<Label&>(label), system_.canvasScale());
    }

    // ---- [SECTION] drawing --------------------------------------------------------------------

    void Paint(OverlayFrame& frame) override {
        const auto t0 = std::chrono::steady_clock::now();
        const float scale = system_.canvasScale();
        // Must come before NewFrame: ImGui locks the atlas during a frame, and a rebuild then is
        // an error.
        EnsureFonts(scale);
        Use use(ctx_);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(frame.width()), static_cast<float>(frame.height()));
        const auto now = std::chrono::steady_clock::now();
        // ImGui requires a time step above zero, so two paints in the same clock tick still report
        // 0.0001 s. The first paint has no predecessor and assumes 60 frames a second.
        io.DeltaTime =
            started_ ? std::max(1e-4f, std::chrono::duration<float>(now - last_).count()) : 1 / 60.0f;
        last_ = now;
        started_ = true;
        ImGui::NewFrame();
        // Raised inside the open frame with this context current, so listeners can issue ImGui
        // calls.
        system_.immediateGui.Raise();
        // Laid out after the listeners have run and before anything reads a screen rectangle.
        system_.Layout();
        editing_ = dynamic_cast<InputField*>(system_.focused());
        // A focused field without a text label, or one that is disabled, is drawn as an ordinary
        // widget.
        if (editing_ && (!editing_->textLabel || !editing_->isActiveAndEnabled())) editing_ = nullptr;
        // Needs this frame's rectangles and must precede DrawLabel and DrawCaret, which both shift
        // by the resulting scroll.
        if (editing_) ScrollToCaret(*editing_, scale);

        // The background list lies beneath ImGui's windows, so windows opened by the immediateGui
        // listeners appear on top of the UI.
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        UiSystem::Stats st;
        for (GameObject* go : system_.drawOrder_) {
            ++st.widgets;
            go->ForEachComponent<Graphic>([&](Graphic& g) {
                if (!g.enabled()) return;
                const ColorRGBA tint = TintFor(*go, g);
                if (auto* img = dynamic_cast<UiImage*>(&g)) {
                    DrawImage(dl, *img, tint, scale);
                } else if (auto* lab = dynamic_cast<Label*>(&g)) {
                    DrawLabel(dl, *lab, tint, scale);
                    ++st.labels;
                }
            });
        }
        // Drawn after the whole tree, so no widget covers the ring or the caret.
        DrawFocus(dl, scale);
        ImGui::Render();
        const ImDrawData* dd = ImGui::GetDrawData();
        for (int n = 0; dd && n < dd->CmdListsCount; ++n) {
            const ImDrawList* list = dd->CmdLists[n];
            commands_.clear();
            for (const ImDrawCmd& c : list->CmdBuffer) {
                // ImGui can leave empty commands in a list, and callbacks have no meaning for the
                // overlay.
                if (c.UserCallback || c.ElemCount == 0) continue;
                OverlayCommand oc;
                // The id is the atlas texture set in EnsureFonts or the one an image passed to
                // AddImage.
                oc.texture = static_cast<const Texture*>(c.TextureId);
                oc.clipMinX = c.ClipRect.x;
                oc.clipMinY = c.ClipRect.y;
                oc.clipMaxX = c.ClipRect.z;
                oc.clipMaxY = c.ClipRect.w;
                oc.firstIndex = c.IdxOffset;
                oc.indexCount = c.ElemCount;
                oc.vertexOffset = c.VtxOffset;
                commands_.push_back(oc);
            }
            st.vertices += list->VtxBuffer.Size;
            st.commands += static_cast<int>(commands_.size());
            frame.Draw(std::span(reinterpret_cast<const OverlayVertex*>(list->VtxBuffer.Data),
                                 static_cast<size_t>(list->VtxBuffer.Size)),
                       std::span(list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.Size)), commands_);
        }
        st.cpuMilliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // Stored in one go at the end, so readers see the figures of a complete paint.
        system_.stats_ = st;
    }

private:
    // Makes a context current for a scope and restores the one before. Uses nest: EnsureFonts
    // opens its own, also when its caller already holds one.
    struct Use {
        explicit Use(ImGuiContext* c) : previous(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c); }
        ~Use() { ImGui::SetCurrentContext(previous); }
        ImGuiContext* previous;
    };

    // A graphic is tinted by a control on the same object that names it as target. With several
    // such controls the first one counts.
    ColorRGBA TintFor(const GameObject& go, const Graphic& g) const {
        ColorRGBA t{1, 1, 1, 1};
        bool found = false;
        go.ForEachComponent<Selectable>([&](const Selectable& s) {
            if (found || s.targetGraphic != &g) return;
            found = true;
            // The order sets the priority: disabled beats pressed, then visible focus, then hover.
            // A pressed button that is also hovered shows its pressed colour.
            t = !s.interactable                                     ? s.disabledColor
                : s.pressed()                                       ? s.pressedColor
                : system_.focusVisible() && system_.focused() == &s ? s.focusedColor
                : s.hovered()                                       ? s.highlightedColor
                                                                    : s.normalColor;
        });
        // White multiplies to no change, so graphics without a control keep their own colour.
        return t;
    }

    static ColorRGBA Mul(const ColorRGBA& a, const ColorRGBA& b) {
        return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
    }

    void DrawImage(ImDrawList* dl, const UiImage& img, const ColorRGBA& tint, float scale) {
        const Rect& r = img.rect().screenRect();
        if (r.width <= 0 || r.height <= 0) return;
        const ColorRGBA c = Mul(img.color, tint);
        const ImU32 col = PackColor(c);
        const ImVec2 p0(r.x, r.y), p1(r.xMax(), r.yMax());
        const float rounding = img.shape == ImageShape::Rounded ? img.cornerRadius * scale : 0.0f;
        if (img.texture) {
            // Screen y grows downwards and the image's v upwards, so uvMax.y goes to the top edge.
            // Full UVs give v = 1 at the top and 0 at the bottom.
            const ImVec2 uv0(img.uvMin.x, img.uvMax.y), uv1(img.uvMax.x, img.uvMin.y);
            if (rounding > 0)
                dl->AddImageRounded(img.texture.get(), p0, p1, uv0, uv1, col, rounding);
            else
                dl->AddImage(img.texture.get(), p0, p1, uv0, uv1, col);
        } else if (c.a > 0) {
            if (img.shape == ImageShape::Circle)
                dl->AddCircleFilled(ImVec2(r.center().x, r.center().y), std::min(r.width, r.height) * 0.5f,
                                    col);
            else
                dl->AddRectFilled(p0, p1, col, rounding);
        }
        if (img.outlineColor.a > 0 && img.outlineWidth > 0) {
            // The outline takes just the tint's alpha: it fades with a disabled control but keeps
            // its hue.
            const ImU32 oc = PackColor(Mul(img.outlineColor, {1, 1, 1, tint.a}));
            // At least one pixel wide, and moved inwards by half its width so that the stroke
            // stays within the widget's rectangle.
            const float t = std::max(1.0f, img.outlineWidth * scale);
            if (img.shape == ImageShape::Circle)
                dl->AddCircle(ImVec2(r.center().x, r.center().y),
                              std::min(r.width, r.height) * 0.5f - t * 0.5f, oc, 0, t);
            else
                dl->AddRect(ImVec2(p0.x + t * 0.5f, p0.y + t * 0.5f),
                            ImVec2(p1.x - t * 0.5f, p1.y - t * 0.5f), oc, rounding, 0, t);
        }
    }

    void DrawLabel(ImDrawList* dl, Label& l, const ColorRGBA& tint, float scale) {
        const Rect& r = l.rect().screenRect();
        if (l.text_.empty() || r.width <= 0 || r.height <= 0) return;
        const float px = l.fontSize * scale;
        ImFont* f = FontFor(l, scale);
        // The text being edited is shown whole, moved with the field's scroll, and clipped.
        const bool edited = editing_ && editing_->textLabel == &l;
        // Eliding the edited text would hide characters and put the caret beside the wrong ones.
        const std::string& s = edited ? l.text_ : ShownRef(l, scale);
        if (s.empty()) return;
        const float wrap = l.overflow == TextOverflow::Wrap && !edited ? r.width : 0.0f;
        // With a wrap width this is the size of the whole block, so vertical alignment places all
        // its lines together.
        const ImVec2 size = f->CalcTextSizeA(px, FLT_MAX, wrap, s.c_str());
        float x = r.x, y = r.y;
        if (l.align == TextAlign::Center) x = r.x + (r.width - size.x) * 0.5f;
        if (l.align == TextAlign::Right) x = r.xMax() - size.x;
        if (l.valign == TextVAlign::Middle) y = r.y + (r.height - size.y) * 0.5f;
        if (l.valign == TextVAlign::Bottom) y = r.yMax() - size.y;
        if (wrap > 0) x = r.x; // wrapped lines start at the left edge
        // Scrolled text is placed from the left edge whatever the alignment, matching DrawCaret's
        // origin.
        if (edited && editing_->scroll_ > 0) x = r.x - editing_->scroll_;
        // Glyphs on whole pixels stay sharp.
        x = std::round(x);
        y = std::round(y);
        const ImVec4 clip(r.x, r.y, r.xMax(), r.yMax());
        const ColorRGBA c = Mul(l.color, tint);
        if (l.effect != TextEffect::None && l.effectColor.a > 0) {
            ColorRGBA ec = l.effectColor;
            // The effect fades with the text, so a disabled label does not leave a full-strength
            // shadow behind.
            ec.a *= c.a;
            const ImU32 ecol = PackColor(ec);
            // The offset grows with the text: 26 px gives 1 pixel, 56 px gives 3.
            const float o = std::max(1.0f, std::round(px / 18.0f));
            if (l.effect == TextEffect::Shadow) {
                dl->AddText(f, px, ImVec2(x + o, y + o), ecol, s.c_str(), nullptr, wrap, &clip);
            } else {
                // Eight shifted copies surround the text with an outline, at the price of nine
                // draws of the string.
                static constexpr int kDirs[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                    {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
                for (const auto& d : kDirs)
                    dl->AddText(f, px, ImVec2(x + d[0] * o, y + d[1] * o), ecol, s.c_str(), nullptr, wrap,
                                &clip);
            }
        }
        // Drawn last, over its effect. The clip rectangle is applied by ImGui while it emits
        // glyphs, so it needs no command of its own.
        dl->AddText(f, px, ImVec2(x, y), PackColor(c), s.c_str(), nullptr, wrap, &clip);
    }

    void DrawFocus(ImDrawList* dl, float scale) {
        Selectable* s = system_.focused();
        // Held, something covers the UI (a card over everything): no ring or caret over it.
        if (!s || !s->isActiveAndEnabled() || system_.inputHeld()) return;
        if (auto* field = dynamic_cast<InputField*>(s); field && field->textLabel) {
            DrawCaret(dl, *field, scale);
        }
        // The caret above shows whenever a field has focus; the ring waits for visible focus.
        if (!system_.focusVisible()) return;
        const Rect& r = s->rect().screenRect();
        // At scale 1 the stroke is 3 wide and centred 3 outside the rectangle, which leaves a gap
        // of about 1.5. The added t in the rounding keeps the corners parallel to the widget's.
        const float t = std::max(2.0f, 3.0f * scale);
        float rounding = 0;
        if (auto* img = dynamic_cast<UiImage*>(s->targetGraphic); img && img->shape == ImageShape::Rounded)
            rounding = img->cornerRadius * scale + t;
        dl->AddRect(ImVec2(r.x - t, r.y - t), ImVec2(r.xMax() + t, r.yMax() + t),
                    PackColor(s->focusRingColor), rounding, 0, t);
    }

    static float CaretWidth(float scale) { return std::max(1.0f, scale * 2); }

    // Moves the edited text so that the caret stays inside its label, and no further than needed:
    // no gap opens at the right while the text is longer than the field.
    void ScrollToCaret(InputField& field, float scale) {
        const Label& l = *field.textLabel;
        const float px = l.fontSize * scale;
        const std::string& t = field.text();
        ImFont* f = FontFor(l, scale);
        // The caret's own width is held back, so a caret after the last character still fits in
        // the label.
        const float room = std::max(0.0f, l.rect().screenRect().width - CaretWidth(scale));
        // caret() is a byte offset into the text; measuring up to it gives the caret's distance
        // from the text's start.
        const float caretX = f->CalcTextSizeA(px, FLT_MAX, 0, t.c_str(), t.c_str() + field.caret()).x;
        const float whole = f->CalcTextSizeA(px, FLT_MAX, 0, t.c_str()).x;
        float scroll = field.scroll_;
        // With room for 198, a caret at 250 and no scroll, the text moves by 52. The next line
        // handles a caret that has moved off to the left.
        if (caretX - scroll > room) scroll = caretX - room;
        if (caretX < scroll) scroll = caretX;
        // The limit shrinks as text is deleted: a text of 220 in that room scrolls by at most 22,
        // and a text that fits goes back to 0.
        field.scroll_ = std::clamp(scroll, 0.0f, std::max(0.0f, whole - room));
    }

    void DrawCaret(ImDrawList* dl, const InputField& field, float scale) {
        const Label& l = *field.textLabel;
        const Rect& r = l.rect().screenRect();
        const float px = l.fontSize * scale;
        const std::string& t = field.text();
        ImFont* f = FontFor(l, scale);
        // The same origin DrawLabel uses for scrolled text, so caret and glyphs line up.
        const float x0 = r.x - field.scroll_;
        auto xAt = [&](int i) { return x0 + f->CalcTextSizeA(px, FLT_MAX, 0, t.c_str(), t.c_str() + i).x; };
        const float yMid = r.y + r.height * 0.5f;
        const ImVec2 lo(0, yMid - px * 0.6f), hi(0, yMid + px * 0.6f);
        // Caret and anchor can be in either order, hence the min and max. The ends are cut to the
        // label, and a selection scrolled out of view leaves nothing to draw.
        if (field.caret() != field.selectionAnchor()) {
            const float a = std::max(r.x, xAt(std::min(field.caret(), field.selectionAnchor())));
            const float b = std::min(r.xMax(), xAt(std::max(field.caret(), field.selectionAnchor())));
            if (b > a) dl->AddRectFilled(ImVec2(a, lo.y), ImVec2(b, hi.y), IM_COL32(90, 150, 255, 110));
        }
        // Visible for the first 0.6 of each unit of age: 2.3 shows it, 2.7 hides it, and an age of
        // 0 shows it at once.
        if (std::fmod(field.caretAge(), 1.0f) < 0.6f) {
            const float x = std::round(xAt(field.caret()));
            dl->AddRectFilled(ImVec2(x, lo.y), ImVec2(x + CaretWidth(scale), hi.y), PackColor(l.color));
        }
    }

    UiSystem& system_;
    InputField* editing_ = nullptr; // the focused field, this paint
    ImGuiContext* ctx_ = nullptr;
    std::vector<char> regularData_, boldData_;
    bool triedFiles_ = false, dejaVu_ = false, built_ = false;
    float builtScale_ = 0;
    // Indexed by tier, then 0 for regular and 1 for bold. Null until EnsureFonts has run.
    std::array<std::array<ImFont*, 2>, kTiers.size()> fonts_{};
    std::shared_ptr<Texture2D> texture_;
    std::string ellipsis_ = "...";
    std::vector<OverlayCommand> commands_;
    std::chrono::steady_clock::time_point last_;
    bool started_ = false;
};

std::unique_ptr<Painter> MakePainter(UiSystem& system) {
    return std::make_unique<ImGuiPainter>(system);
}

// Measures the prefix up to each character boundary and keeps the nearest. With boundaries at 0,
// 10, 20 and 30 from the start, a click at 17 gives the third, 20. Without a label there is
// nothing to measure, and the end of the text is returned.
int CaretIndexAt(UiSystem& system, const InputField& field, float screenX) {
    if (!field.textLabel) return static_cast<int>(field.text().size());
    const std::string& t = field.text();
    // Where the text was drawn: moved by the scroll while the field is being edited.
    const float x0 = field.textLabel->rect().screenRect().x - field.scroll();
    int best = 0;
    float bestD = std::abs(screenX - x0);
    for (int i = 1; i <= static_cast<int>(t.size()); ++i) {
        // Continuation bytes are skipped, so the result cannot split a UTF-8 character. The end of
        // the text counts as a boundary.
        if (i < static_cast<int>(t.size()) &&
            (static_cast<unsigned char>(t[static_cast<size_t>(i)]) & 0xC0) == 0x80)
            continue;
        const float d = std::abs(
            screenX - (x0 + system.impl().painter->TextWidth(
                                *field.textLabel, std::string_view(t).substr(0, static_cast<size_t>(i)))));
        // A strict comparison: a click exactly between two boundaries goes to the left one.
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

} // namespace Skerrow::uidetail

namespace Skerrow {
// Has to be called before a painter first builds its fonts, since the files are read once per
// painter. A path that cannot be read leads to the built-in font, not to DejaVu.
void SetUiFontPath(std::string path) {
    uidetail::FontPathOverride() = std::move(path);
}
} // namespace Skerrow
