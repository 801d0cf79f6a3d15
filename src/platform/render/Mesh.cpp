/*
 * Holds vertex streams and sub-mesh indices on the CPU and copies them to OpenGL buffers when a
 * vertex array is asked for. The setters check or drop data that does not fit the vertex count, so
 * vertices come first, then the other streams and indices. NativeVertexArray compares version_
 * with uploaded_ to skip needless uploads, and the device generation to notice a new device. It
 * also fills the offsets that IndexOffset returns.
 */
#include "platform/render/Mesh.h"

#include <cmath>
#include <cstring>

#include "platform/render/GLInternal.h"

namespace Skerrow {

Mesh::~Mesh() {
    // The names mean something only on the device they were made on, so they are deleted only
    // while that one is alive.
    if (gl::Alive(glGeneration_)) {
        glDeleteVertexArrays(1, &vao_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
    }
}

// An empty stream is allowed and means the mesh lacks that attribute; any other length must match
// the vertices.
void Mesh::CheckStream(size_t n, const char* what) const {
    if (n != 0 && n != vertices_.size())
        throw MeshError(std::string("Mesh '") + name + "': " + what + " has " + std::to_string(n) +
                        " entries for " + std::to_string(vertices_.size()) + " vertices");
}

void Mesh::SetVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    const size_t n = vertices_.size();
    // Streams of another length no longer fit.
    if (normals_.size() != n) normals_.clear();
    if (tangents_.size() != n) tangents_.clear();
    if (uv_.size() != n) uv_.clear();
    if (uv2_.size() != n) uv2_.clear();
    if (colors_.size() != n) colors_.clear();
    // One index past the new end empties the whole sub-mesh. Shrinking from 8 to 4 vertices clears
    // a sub-mesh that uses index 5 and keeps one that uses 0 to 3.
    for (auto& s : subMeshes_)
        for (uint32_t i : s.indices)
            if (i >= n) {
                s.indices.clear();
                break;
            }
    Changed();
}

void Mesh::SetNormals(std::vector<Vec3> n) {
    CheckStream(n.size(), "normals");
    normals_ = std::move(n);
    Changed();
}
void Mesh::SetTangents(std::vector<Vec4> t) {
    CheckStream(t.size(), "tangents");
    tangents_ = std::move(t);
    Changed();
}
void Mesh::SetUVs(std::vector<Vec2> uv) {
    CheckStream(uv.size(), "uv");
    uv_ = std::move(uv);
    Changed();
}
void Mesh::SetUV2s(std::vector<Vec2> uv) {
    CheckStream(uv.size(), "uv2");
    uv2_ = std::move(uv);
    Changed();
}
void Mesh::SetColors(std::vector<ColorRGBA> c) {
    CheckStream(c.size(), "colors");
    colors_ = std::move(c);
    Changed();
}

void Mesh::SetDynamicTriangles(std::span<const Vec3> positions, std::span<const Vec3> normals,
                               std::span<const Vec4> tangents, std::span<const Vec2> uv,
                               std::span<const Vec2> uv2, std::span<const ColorRGBA> colors,
                               std::span<const uint32_t> triangles, const Bounds& bounds) {
    const size_t n = positions.size();
    // Unlike the single setters, a stream of the wrong length is dropped here, not reported.
    // assign reuses the vector's storage, which suits meshes rebuilt often.
    auto copy = [n](auto& dst, auto src) {
        if (src.size() == n)
            dst.assign(src.begin(), src.end());
        else
            dst.clear();
    };
    vertices_.assign(positions.begin(), positions.end());
    copy(normals_, normals);
    copy(tangents_, tangents);
    copy(uv_, uv);
    copy(uv2_, uv2);
    copy(colors_, colors);
    subMeshes_.resize(1);
    subMeshes_[0].topology = MeshTopology::Triangles;
    // Indices left over after the last whole triangle are cut off: 7 become 6. Their range is not
    // checked, so the caller must keep them below the vertex count.
    subMeshes_[0].indices.assign(triangles.begin(),
                                 triangles.end() - static_cast<std::ptrdiff_t>(triangles.size() % 3));
    bounds_ = bounds;
    dynamic_ = true;
    Changed();
}

void Mesh::SetSubMeshCount(int n) {
    subMeshes_.resize(static_cast<size_t>(n < 0 ? 0 : n));
    Changed();
}

// All checks run before anything is stored, so a throw leaves the mesh as it was. Indices are
// checked against the current vertices, which must therefore be set first.
void Mesh::SetIndices(std::vector<uint32_t> indices, MeshTopology topology, int submesh) {
    if (submesh < 0) throw MeshError("Mesh '" + name + "': negative sub-mesh index");
    if (topology == MeshTopology::Triangles && indices.size() % 3 != 0)
        throw MeshError("Mesh '" + name + "': " + std::to_string(indices.size()) +
                        " triangle indices is not a multiple of 3");
    if (topology == MeshTopology::Lines && indices.size() % 2 != 0)
        throw MeshError("Mesh '" + name + "': " + std::to_string(indices.size()) + " line indices is odd");
    for (uint32_t i : indices)
        if (i >= vertices_.size())
            throw MeshError("Mesh '" + name + "': index " + std::to_string(i) + " is out of range (" +
                            std::to_string(vertices_.size()) + " vertices)");
    // Setting sub-mesh 2 on an empty mesh also creates 0 and 1, without indices.
    if (static_cast<size_t>(submesh) >= subMeshes_.size())
        subMeshes_.resize(static_cast<size_t>(submesh) + 1);
    subMeshes_[static_cast<size_t>(submesh)] = {std::move(indices), topology};
    Changed();
}

const std::vector<uint32_t>& Mesh::GetIndices(int submesh) const {
    if (submesh < 0 || static_cast<size_t>(submesh) >= subMeshes_.size())
        throw MeshError("Mesh '" + name + "': no sub-mesh " + std::to_string(submesh) + " (it has " +
                        std::to_string(subMeshes_.size()) + ")");
    return subMeshes_[static_cast<size_t>(submesh)].indices;
}

MeshTopology Mesh::GetTopology(int submesh) const {
    GetIndices(submesh); // range check
    return subMeshes_[static_cast<size_t>(submesh)].topology;
}

// Joins the triangle sub-meshes in order into a new vector; line sub-meshes are left out.
std::vector<uint32_t> Mesh::triangles() const {
    std::vector<uint32_t> out;
    for (const auto& s : subMeshes_)
        if (s.topology == MeshTopology::Triangles) out.insert(out.end(), s.indices.begin(), s.indices.end());
    return out;
}

size_t Mesh::triangleCount() const {
    size_t n = 0;
    for (const auto& s : subMeshes_)
        if (s.topology == MeshTopology::Triangles) n += s.indices.size() / 3;
    return n;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    Vec3 mn = vertices_[0], mx = vertices_[0];
    for (const Vec3& v : vertices_) {
        mn = Vec3::Min(mn, v);
        mx = Vec3::Max(mx, v);
    }
    // No Changed() is needed, as the bounds are not part of the uploaded buffers.
    bounds_ = Bounds::FromMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
    std::vector<Vec3> n(vertices_.size(), Vec3::Zero());
    for (const auto& s : subMeshes_) {
        if (s.topology != MeshTopology::Triangles) continue;
        for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            const uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
            // Clockwise front faces (seen from the front, y up, z forward): cross(b-a, c-a) points out.
            const Vec3 f = Vec3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // The cross product is as long as twice the triangle's area, so adding it unnormalised
            // lets large triangles weigh more. Vertices shared by triangles come out smooth;
            // duplicated ones keep a hard edge.
            n[a] += f;
            n[b] += f;
            n[c] += f;
        }
    }
    for (Vec3& v : n) {
        const float l = v.Length();
        // Vertices that no triangle uses, or whose sum cancels out, get the up axis instead of a
        // division by zero.
        v = l > 1e-12f ? v / l : Vec3::Up();
    }
    normals_ = std::move(n);
    Changed();
}

void Mesh::RecalculateTangents() {
    // The tangents are made perpendicular to the normals below, so one normal per vertex must
    // exist first.
    if (normals_.size() != vertices_.size()) RecalculateNormals();
    std::vector<Vec3> t(vertices_.size(), Vec3::Zero());
    if (uv_.size() == vertices_.size()) {
        for (const auto& s : subMeshes_) {
            if (s.topology != MeshTopology::Triangles) continue;
            for (size_t i = 0; i + 2 < s.indices.size(); i += 3) {
                const uint32_t a = s.indices[i], b = s.indices[i + 1], c = s.indices[i + 2];
                const Vec3 e1 = vertices_[b] - vertices_[a], e2 = vertices_[c] - vertices_[a];
                const Vec2 d1 = uv_[b] - uv_[a], d2 = uv_[c] - uv_[a];
                // This solves for the direction in which u grows. With uvs (0,0), (1,0) and (0,1),
                // det is 1 and the tangent is simply e1.
                const float det = d1.x * d2.y - d2.x * d1.y;
                // A triangle with no area in uv space gives no direction, and dividing by det
                // would spoil its vertices' sums.
                if (std::fabs(det) < 1e-12f) continue;
                const Vec3 tan = (e1 * d2.y - e2 * d1.y) / det;
                t[a] += tan;
                t[b] += tan;
                t[c] += tan;
            }
        }
    }
    std::vector<Vec4> out(vertices_.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const Vec3& nn = normals_[i];
        // Takes away the part along the normal: normal (0,1,0) and sum (1,1,0) leave (1,0,0).
        Vec3 tt = t[i] - nn * Vec3::Dot(nn, t[i]);
        // Reached for every vertex when the mesh has no uvs. The helper axis changes for steep
        // normals because a cross product with a nearly parallel axis would vanish: normal (0,1,0)
        // uses Right and gives (0,0,1).
        if (tt.SqrLength() < 1e-12f)
            tt = Vec3::Cross(std::fabs(nn.y) < 0.9f ? Vec3::Up() : Vec3::Right(), nn);
        out[i] = Vec4(tt.Normalized(), 1.0f);
    }
    tangents_ = std::move(out);
    Changed();
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    uv_.clear();
    uv2_.clear();
    colors_.clear();
    subMeshes_.clear();
    bounds_ = Bounds();
    Changed();
}

// Byte offset into the shared index buffer, as of the last upload, so call NativeVertexArray
// first. An unknown sub-mesh gives 0.
size_t Mesh::IndexOffset(int submesh) const {
    if (submesh < 0 || static_cast<size_t>(submesh) >= indexOffsets_.size()) return 0;
    return indexOffsets_[static_cast<size_t>(submesh)];
}

// Attribute locations every shader uses: 0 position, 1 normal, 2 uv, 3 colour, 4 tangent, 5 uv2.
uint32_t Mesh::NativeVertexArray() const {
    // Without a living device there is nothing to upload to, and 0 tells the caller so.
    if (!gl::Alive(gl::Generation())) return 0;
    // Names from an earlier device are forgotten, not deleted: on the new device the same numbers
    // could belong to other objects.
    if (glGeneration_ != gl::Generation()) {
        vao_ = vbo_ = ibo_ = 0;
        uploaded_ = 0;
        glGeneration_ = gl::Generation();
    }
    if (uploaded_ == version_ && vao_) return vao_;
    if (!vao_) {
        glCreateVertexArrays(1, &vao_);
        glCreateBuffers(1, &vbo_);
        glCreateBuffers(1, &ibo_);
    }
    const size_t n = vertices_.size();
    struct Stream {
        const void* data;
        size_t count, comps;
        GLuint loc;
    };
    const Stream streams[] = {
        {vertices_.data(), vertices_.size(), 3, 0},
        {normals_.data(), normals_.size(), 3, 1},
        {uv_.data(), uv_.size(), 2, 2},
        {colors_.data(), colors_.size(), 4, 3},
        {tangents_.data(), tangents_.size(), 4, 4},
        {uv2_.data(), uv2_.size(), 2, 5},
    };
    // One buffer, one block per stream.
    size_t total = 0;
    // Four vertices with positions, normals and uvs need 48 + 48 + 32 = 128 bytes, with blocks
    // starting at 0, 48 and 96.
    for (const Stream& s : streams)
        if (s.count == n && n) total += n * s.comps * sizeof(float);
    std::vector<uint8_t> bytes(total);
    size_t off = 0;
    for (const Stream& s : streams) {
        if (s.count != n || !n) {
            // The vertex array is reused between uploads, so an attribute enabled earlier must be
            // switched off once its stream is gone.
            glDisableVertexArrayAttrib(vao_, s.loc);
            continue;
        }
        const size_t sz = n * s.comps * sizeof(float);
        // The copy takes each element as comps packed floats, so Vec3 must stay 12 bytes and
        // ColorRGBA 16, without padding.
        std::memcpy(bytes.data() + off, s.data, sz);
        // The binding slot has the same number as the attribute location, so each stream has its
        // own offset and stride. The buffer may be attached before its data exists, since only its
        // name is recorded.
        glVertexArrayVertexBuffer(vao_, s.loc, vbo_, static_cast<GLintptr>(off),
                                  static_cast<GLsizei>(s.comps * sizeof(float)));
        glVertexArrayAttribFormat(vao_, s.loc, static_cast<GLint>(s.comps), GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribBinding(vao_, s.loc, s.loc);
        glEnableVertexArrayAttrib(vao_, s.loc);
        off += sz;
    }
    // Replaces the store under the same name, so the attachments made above stay valid. dynamic_
    // only changes the usage hint.
    glNamedBufferData(vbo_, static_cast<GLsizeiptr>(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                      dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    std::vector<uint32_t> idx;
    indexOffsets_.clear();
    for (const auto& s : subMeshes_) {
        // Offsets are in bytes, as indexed draws expect: sub-meshes of 6 and 3 indices start at 0
        // and 24. The indices go in unchanged because all sub-meshes share one set of vertices.
        indexOffsets_.push_back(idx.size() * sizeof(uint32_t));
        idx.insert(idx.end(), s.indices.begin(), s.indices.end());
    }
    glNamedBufferData(ibo_, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                      idx.empty() ? nullptr : idx.data(), dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glVertexArrayElementBuffer(vao_, ibo_);
    // Set last, once both buffers match the CPU data, so the next call can return early.
    uploaded_ = version_;
    return vao_;
}

} // namespace Skerrow
