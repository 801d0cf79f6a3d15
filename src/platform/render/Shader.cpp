/*
 * Turns GLSL files annotated with //! lines into shader objects: the directives give name, queue,
 * keywords, texture defaults and per-pass render state, and the other lines are source. A lookup
 * by name goes through one process-wide library, which maps names to files in a single directory
 * scan, parses a file on first request and keeps the result. Parsing splits the text into a common
 * part and passes, expands includes, and joins the common part with each pass body. Errors travel
 * as ShaderError with file and line: Find logs them and returns null, while FromSource lets them
 * reach its caller. No GL call is made here; a pass ends up as text plus state.
 */
#include "platform/render/Shader.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/scene/Resources.h"

namespace Skerrow {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened and an empty one both give an empty string, so callers cannot tell
// them apart.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stripping '\r' as well lets files with CRLF line ends match the same directives.
std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return std::string(s.substr(a, b - a));
}

std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Holds pointers and strings only for the length of one parse; the files vector belongs to the
// shader being built, and an index in it is the source-string number written into #line.
struct Parser {
    std::string label;               // the top-level file, for messages
    std::vector<std::string>* files; // source-string numbers
    std::string dir;                 // where includes are looked up

    [[noreturn]] void Fail(const std::string& file, int line, const std::string& msg) const {
        throw ShaderError(file + ":" + std::to_string(line) + ": " + msg);
    }

    // Appends `text` (file number `fi`) to `out`, expanding includes.
    void Expand(const std::string& text, int fi, std::string& out, int depth, int firstLine = 1) const {
        // The top-level text is depth 0, so eight nested levels pass and the ninth fails. This is
        // also what ends a file that includes itself.
        if (depth > 8) Fail((*files)[static_cast<size_t>(fi)], 1, "includes nested too deeply");
        std::istringstream in(text);
        int line = firstLine - 1;
        for (std::string l; std::getline(in, l);) {
            ++line;
            const std::string t = Trim(l);
            if (t.rfind("#include", 0) == 0) {
                const size_t a = t.find('"'), b = t.rfind('"');
                // With a single quote mark both searches find the same position, so b == a is
                // rejected too. For #include "x.glsl", a is 9 and b is 16, which takes the 6
                // characters between them.
                if (a == std::string::npos || b <= a)
                    Fail((*files)[static_cast<size_t>(fi)], line, "bad #include");
                const std::string name = t.substr(a + 1, b - a - 1);
                const std::string body = ReadFile(fs::path(dir) / name);
                if (body.empty())
                    Fail((*files)[static_cast<size_t>(fi)], line, "cannot read include \"" + name + "\"");
                // The number is the index the name is about to get. Files are passed on by index,
                // not by reference, because nested includes grow this vector. A file included
                // twice is expanded twice, under two numbers.
                const int ni = static_cast<int>(files->size());
                files->push_back(name);
                out += "#line 1 " + std::to_string(ni) + "\n";
                Expand(body, ni, out, depth + 1);
                out += "#line " + std::to_string(line + 1) + " " + std::to_string(fi) + "\n";
                continue;
            }
            out += l;
            out += '\n';
        }
    }
};

// The One returned for an unknown name is only a filler; the caller has to check ok.
BlendFactor ParseFactor(const std::string& w, bool& ok) {
    static const std::map<std::string, BlendFactor> names = {
        {"Zero", BlendFactor::Zero},
        {"One", BlendFactor::One},
        {"DstColor", BlendFactor::DstColor},
        {"SrcColor", BlendFactor::SrcColor},
        {"OneMinusDstColor", BlendFactor::OneMinusDstColor},
        {"SrcAlpha", BlendFactor::SrcAlpha},
        {"OneMinusSrcColor", BlendFactor::OneMinusSrcColor},
        {"DstAlpha", BlendFactor::DstAlpha},
        {"OneMinusDstAlpha", BlendFactor::OneMinusDstAlpha},
        {"SrcAlphaSaturate", BlendFactor::SrcAlphaSaturate},
        {"OneMinusSrcAlpha", BlendFactor::OneMinusSrcAlpha},
    };
    auto it = names.find(w);
    ok = it != names.end();
    return ok ? it->second : BlendFactor::One;
}

// Starts at 1 and is atomic, so shaders created on different threads still get distinct ids.
uint64_t NextUid() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

// A null entry in loaded records a shader that failed to parse. The transparent comparator lets
// both maps be searched with a string_view without building a string.
struct Library {
    bool scanned = false;
    std::map<std::string, fs::path, std::less<>> files; // shader name -> file
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> loaded;
};

Library& Lib() {
    static Library lib;
    return lib;
}

void Scan(Library& lib) {
    // Set before reading, so a directory that cannot be opened is warned about once and not tried
    // again.
    lib.scanned = true;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Shader::Directory(), ec)) {
        if (e.path().extension() != ".glsl") continue;
        std::ifstream in(e.path());
        for (std::string l; std::getline(in, l);) {
            const std::string t = Trim(l);
            if (t.rfind("//!", 0) != 0) continue;
            const auto w = Words(t.substr(3));
            // Only the first //! line of a file is looked at, so the shader directive must come
            // before the others for the file to be found. When two files claim one name, emplace
            // keeps the first one met, and directory order is unspecified.
            if (w.size() >= 2 && w[0] == "shader") lib.files.emplace(w[1], e.path());
            break;
        }
    }
    if (ec) Log::Warning("Shaders: cannot read " + Shader::Directory() + ": " + ec.message());
}

} // namespace

std::string Shader::Directory() {
    return (Resources::ContentDir() / "shaders").string();
}

// Returns null both for an unknown name and for a shader that failed to parse.
std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    Library& lib = Lib();
    if (auto it = lib.loaded.find(name); it != lib.loaded.end()) return it->second;
    if (!lib.scanned) Scan(lib);
    auto f = lib.files.find(name);
    if (f == lib.files.end()) return nullptr;
    std::shared_ptr<Shader> s;
    try {
        const std::string text = ReadFile(f->second);
        s = FromSource(text, f->second.filename().string());
    } catch (const ShaderError& e) {
        Log::Error(std::string("Shader \"") + std::string(name) + "\": " + e.what());
    }
    // Stored even when null, so a broken shader is logged once instead of being parsed again on
    // each lookup.
    lib.loaded.emplace(std::string(name), s);
    return s;
}

std::shared_ptr<Shader> Shader::FromSource(std::string_view text, std::string fileLabel) {
    std::shared_ptr<Shader> sh(new Shader());
    sh->file_ = fileLabel;
    sh->uid_ = NextUid();
    // The shader's own file takes number 0, which the "#line N 0" markers below rely on.
    sh->files_.push_back(fileLabel);
    Parser parser{fileLabel, &sh->files_, Directory()};

    // Split into the common part and the passes, line by line, keeping line numbers.
    std::string common = "#line 1 0\n";
    std::string* cur = &common;
    std::deque<std::string> passBodies; // deque: `cur` points into it
    std::istringstream in{std::string(text)};
    int line = 0;
    std::string chunk; // lines of the current section not yet expanded
    int chunkStart = 1;
    // Expands the collected lines into the current section. It has to run before a directive is
    // handled, since a pass directive moves cur to another section.
    auto flush = [&]() {
        if (chunk.empty()) return;
        std::string expanded;
        parser.Expand(chunk, 0, expanded, 0, chunkStart);
        *cur += expanded;
        chunk.clear();
    };
    for (std::string l; std::getline(in, l);) {
        ++line;
        const std::string t = Trim(l);
        if (t.rfind("//!", 0) != 0) {
            if (chunk.empty()) chunkStart = line;
            chunk += l + "\n";
            continue;
        }
        flush();
        const auto w = Words(t.substr(3));
        if (w.empty()) continue;
        const std::string& d = w[0];
        // Looked up afresh for each directive, because adding a pass may move the vector's
        // elements.
        ShaderPass* pass = sh->passes_.empty() ? nullptr : &sh->passes_.back();
        auto need = [&](size_t n) {
            // w[0] is the directive itself, so n values take n + 1 words.
            if (w.size() < n + 1)
                parser.Fail(fileLabel, line, "'" + d + "' needs " + std::to_string(n) + " value(s)");
        };
        auto onOff = [&](const std::string& v) {
            if (v == "on") return true;
            if (v == "off") return false;
            parser.Fail(fileLabel, line, "expected on or off, got '" + v + "'");
        };
        if (d == "shader") {
            need(1);
            sh->name_ = w[1];
        } else if (d == "queue") {
            need(1);
            static const std::map<std::string, int> q = {{"Background", RenderQueue::Background},
                                                         {"Geometry", RenderQueue::Geometry},
                                                         {"AlphaTest", RenderQueue::AlphaTest},
                                                         {"Transparent", RenderQueue::Transparent},
                                                         {"Overlay", RenderQueue::Overlay}};
            if (auto it = q.find(w[1]); it != q.end())
                sh->queue_ = it->second;
            else {
                char* end = nullptr;
                const long v = std::strtol(w[1].c_str(), &end, 10);
                // The whole word must be a number from 0 to 5000: "2500" passes, while "25x" stops
                // at the x and fails.
                if (!end || *end || v < 0 || v > 5000)
                    parser.Fail(fileLabel, line, "bad queue '" + w[1] + "'");
                sh->queue_ = static_cast<int>(v);
            }
        } else if (d == "keywords") {
            sh->keywords_.insert(sh->keywords_.end(), w.begin() + 1, w.end());
        } else if (d == "texture") {
            need(2);
            static const std::map<std::string, int> kinds = {
                {"white", 0}, {"black", 1}, {"bump", 2}, {"grey", 3}, {"neutral", 4}};
            auto it = kinds.find(w[2]);
            if (it == kinds.end()) parser.Fail(fileLabel, line, "unknown texture default '" + w[2] + "'");
            sh->textureDefaults_.emplace_back(PropertyToID(w[1]), it->second);
        } else if (d == "pass") {
            ShaderPass p;
            p.tag = w.size() > 1 ? w[1] : "Forward";
            sh->passes_.push_back(p);
            // Grows in step with passes_, so that index i means the same pass in both. From here
            // on, source lines go to this pass and no longer to the common part.
            passBodies.emplace_back("#line " + std::to_string(line + 1) + " 0\n");
            cur = &passBodies.back();
            continue; // the #line marker already counts this line
        } else if (!pass) {
            // The directives handled above are accepted anywhere; those below change the latest
            // pass and need one. An unknown word before the first pass ends here too.
            parser.Fail(fileLabel, line, "'" + d + "' outside a pass");
        } else if (d == "blend") {
            need(1);
            pass->blend = w[1] != "off";
            // "blend off" is complete with one value, any other form needs a source and a
            // destination factor.
            if (pass->blend) need(2);
            BlendSource* srcs[2] = {&pass->src, &pass->dst};
            for (int i = 0; i < 2 && pass->blend; ++i) {
                const std::string& v = w[static_cast<size_t>(i) + 1];
                // A factor in brackets names a material property: "blend [_Src] Zero" takes the
                // source from _Src and fixes the destination. "[]" is too short for this and fails
                // as an unknown factor.
                if (v.size() > 2 && v.front() == '[' && v.back() == ']') {
                    srcs[i]->property = PropertyToID(v.substr(1, v.size() - 2));
                } else {
                    bool ok = false;
                    srcs[i]->fixed = ParseFactor(v, ok);
                    if (!ok) parser.Fail(fileLabel, line, "unknown blend factor '" + v + "'");
                }
            }
        } else if (d == "zwrite") {
            need(1);
            pass->zWrite = onOff(w[1]);
        } else if (d == "ztest") {
            need(1);
            static const std::map<std::string, CompareFunction> z = {
                {"always", CompareFunction::Always},       {"less", CompareFunction::Less},
                {"lequal", CompareFunction::LessEqual},    {"equal", CompareFunction::Equal},
                {"gequal", CompareFunction::GreaterEqual}, {"greater", CompareFunction::Greater}};
            auto it = z.find(w[1]);
            if (it == z.end()) parser.Fail(fileLabel, line, "unknown ztest '" + w[1] + "'");
            pass->zTest = it->second;
        } else if (d == "cull") {
            need(1);
            if (w[1] == "off")
                pass->cull = CullMode::Off;
            else if (w[1] == "front")
                pass->cull = CullMode::Front;
            else if (w[1] == "back")
                pass->cull = CullMode::Back;
            else
                parser.Fail(fileLabel, line, "unknown cull '" + w[1] + "'");
        } else if (d == "colormask") {
            need(1);
            // Only the word 0 turns colour writes off.
            pass->colorWrite = w[1] != "0";
        } else {
            parser.Fail(fileLabel, line, "unknown directive '" + d + "'");
        }
        // Keep the line count of the GLSL equal to the file's.
        *cur += "\n";
    }
    // The last section has no directive after it to flush it.
    flush();
    if (sh->name_.empty()) parser.Fail(fileLabel, 1, "no '//! shader NAME' line");
    if (sh->passes_.empty()) parser.Fail(fileLabel, line, "no '//! pass' section");
    // Every pass gets a full copy of the common part; the #line at the head of its body then sets
    // the numbering back to the pass's own place in the file.
    for (size_t i = 0; i < sh->passes_.size(); ++i)
        sh->passes_[i].source = common + passBodies[i];
    return sh;
}

// An undeclared property gives 0, the same as "white". If a property was declared twice, the first
// declaration counts.
int Shader::TextureDefault(PropertyId id) const {
    for (const auto& [pid, kind] : textureDefaults_)
        if (pid == id) return kind;
    return 0;
}

// Gives the first pass with the tag, or -1 when there is none.
int Shader::FindPass(std::string_view tag) const {
    for (size_t i = 0; i < passes_.size(); ++i)
        if (passes_[i].tag == tag) return static_cast<int>(i);
    return -1;
}

} // namespace Skerrow
