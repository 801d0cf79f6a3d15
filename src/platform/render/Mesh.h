#pragma once
// platform/render/Mesh: triangle meshes as CPU data (vertices, normals, tangents, two uv sets,
// colours, sub-meshes of indices, bounds). Built and read with no graphics device; the renderer
// uploads a mesh on first use after a change.
//
// Hides: the GL vertex array and buffers.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Math.h"

namespace Skerrow {

enum class MeshTopology { Triangles, Lines };

/// A sub-mesh given indices outside the vertex list, or a sub-mesh index out of range.
class MeshError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string meshName) : name(std::move(meshName)) {}
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;

    // Vertex streams. Optional streams are empty or have one entry per vertex.
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec4>& tangents() const { return tangents_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<Vec2>& uv2() const { return uv2_; }
    const std::vector<ColorRGBA>& colors() const { return colors_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    /// Replaces the positions. Sub-meshes that refer past the new count are cleared.
    void SetVertices(std::vector<Vec3> v);
    /// The optional streams: empty, or exactly vertexCount() entries (otherwise MeshError).
    void SetNormals(std::vector<Vec3> n);
    void SetTangents(std::vector<Vec4> t);
    void SetUVs(std::vector<Vec2> uv);
    void SetUV2s(std::vector<Vec2> uv);
    void SetColors(std::vector<ColorRGBA> c);

    // Sub-meshes: index lists drawn with their own material each.
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    /// Grows or shrinks the list (new sub-meshes are empty).
    void SetSubMeshCount(int n);
    /// Sets sub-mesh `submesh`'s indices (growing the list to reach it). Throws MeshError for an
    /// index >= vertexCount() or a triangle list whose size is not a multiple of 3.
    void SetIndices(std::vector<uint32_t> indices, MeshTopology topology, int submesh = 0);
    void SetTriangles(std::vector<uint32_t> triangles, int submesh = 0) {
        SetIndices(std::move(triangles), MeshTopology::Triangles, submesh);
    }
    /// Throws MeshError for a sub-mesh out of range.
    const std::vector<uint32_t>& GetIndices(int submesh) const;
    MeshTopology GetTopology(int submesh) const;
    /// Triangles of every sub-mesh, concatenated.
    std::vector<uint32_t> triangles() const;
    size_t triangleCount() const;

    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }
    void RecalculateBounds();
    /// Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    /// Tangents from normals and uv (zero-uv meshes get an arbitrary perpendicular).
    void RecalculateTangents();
    /// Vertices and indices that change every frame (hint for the upload).
    void MarkDynamic() { dynamic_ = true; }
    /// Rewrites the whole mesh as one triangle list, copying into the storage it already has, so a
    /// mesh rebuilt every frame (lines, particles) allocates nothing once it has reached its size.
    /// Optional streams may be empty; indices are not range-checked (the caller builds them).
    void SetDynamicTriangles(std::span<const Vec3> positions, std::span<const Vec3> normals,
                             std::span<const Vec4> tangents, std::span<const Vec2> uv,
                             std::span<const Vec2> uv2, std::span<const ColorRGBA> colors,
                             std::span<const uint32_t> triangles, const Bounds& bounds);
    void Clear();

    /// Bumped by every change; the renderer re-uploads when it differs from the uploaded one.
    uint64_t version() const { return version_; }

    /// Internal: the GL vertex array for the current device, uploading as needed (0 headless).
    uint32_t NativeVertexArray() const;
    /// Internal: byte offset of sub-mesh `submesh`'s first index in the index buffer.
    size_t IndexOffset(int submesh) const;

private:
    struct SubMesh {
        std::vector<uint32_t> indices;
        MeshTopology topology = MeshTopology::Triangles;
    };
    void CheckStream(size_t n, const char* what) const;
    void Changed() { ++version_; }
    std::vector<Vec3> vertices_, normals_;
    std::vector<Vec4> tangents_;
    std::vector<Vec2> uv_, uv2_;
    std::vector<ColorRGBA> colors_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    bool dynamic_ = false;
    uint64_t version_ = 1;
    // GL objects (see Mesh.cpp); valid only for glGeneration_.
    mutable uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    mutable uint64_t glGeneration_ = 0, uploaded_ = 0;
    mutable std::vector<size_t> indexOffsets_;
};

} // namespace Skerrow
