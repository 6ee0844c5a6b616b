#pragma once
// A retained-mode scene in the manner of Direct3D Retained Mode, held on the CPU: a tree of frames
// (position and orientation relative to their parent, set relative to any frame), meshes whose
// groups keep their vertices and faces in plain arrays, mesh builders, materials, colour-keyed
// textures, decals, lights and viewports. Every query (transforms, picks) is answered without GL;
// a viewport over a device without a graphics device (the null backend) renders nothing.
// Objects are reference counted: created with a count of 1, released with Release(); users hold them
// in a RefPtr.
// Coordinates are left-handed with row vectors, as in Direct3D.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/RefPtr.h"
#include "platform/gfx/D3DX.h"
#include "platform/image/Image.h"

namespace platform {
class Device;
class Texture;
} // namespace platform

namespace platform::rm {

using Vec3 = D3DXVECTOR3;
using Color = std::uint32_t; // 0xAARRGGBB

struct RmVertex {
    Vec3 position;
    Vec3 normal;
    float tu = 0, tv = 0;
    Color color = 0;
};

// Render qualities (D3DRMRENDER_*): shade bits 0x7, light bits 0x18, fill bits 0x1C0. Only the
// fill (solid or wireframe) and the lighting switch change the drawing.
inline constexpr std::uint32_t kQualityGouraud = 0x89; // solid, lit, Gouraud
inline constexpr std::uint32_t kQualityLightMask = 0x18;
inline constexpr std::uint32_t kQualityLightOn = 0x08;
inline constexpr std::uint32_t kQualityFillMask = 0x1C0;
inline constexpr std::uint32_t kQualityWireframe = 0x40;

class RmObject {
  public:
    unsigned AddRef() { return ++refs_; }
    unsigned Release();
    unsigned RefCount() const { return refs_; }

  protected:
    RmObject() = default;
    virtual ~RmObject() = default;
    RmObject(const RmObject&) = delete;
    RmObject& operator=(const RmObject&) = delete;

  private:
    unsigned refs_ = 1;
};

class RmMaterial : public RmObject {
  public:
    explicit RmMaterial(float power) : power(power) {}
    void SetPower(float p) { power = p; }
    void SetSpecular(float r, float g, float b) { specular = Vec3(r, g, b); }
    void SetEmissive(float r, float g, float b) { emissive = Vec3(r, g, b); }
    float power;
    Vec3 specular{1, 1, 1};
    Vec3 emissive{0, 0, 0};
};

struct RmFace {
    std::uint32_t first; // into the group's index list
    std::uint32_t count; // corners
};

class RmTexture;

struct RmMeshGroup {
    std::vector<RmVertex> vertices;
    std::vector<std::uint32_t> indices; // the faces' corners, face after face
    std::vector<RmFace> faces;
    std::vector<std::uint16_t> triangles; // the faces as fans from their first corner
    Color color = 0xFFFFFFFFu;
    std::uint32_t quality = kQualityGouraud;
    std::uint32_t mapping = 0;
    RmMaterial* material = nullptr; // holds a reference
    RmTexture* texture = nullptr;   // holds a reference
    Vec3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
    bool boxValid = false;
    std::vector<int> triangleFace; // face of each triangle
};

class RmVisual : public RmObject {
  public:
    enum class Kind { Mesh, Decal };
    virtual Kind VisualKind() const = 0;
};

// A texture from an image. With decal transparency one RGB colour becomes fully transparent,
// exactly, before any filtering or mip building. As a visual it is a decal: a camera-facing
// rectangle of the decal size centred on its frame's origin.
class RmTexture : public RmVisual {
  public:
    Kind VisualKind() const override { return Kind::Decal; }
    explicit RmTexture(Image image) : image_(std::make_shared<const Image>(std::move(image))) {}
    const Image& Source() const { return *image_; }
    // The same image, for a device texture that draws it as it is (no colour key) without a copy.
    std::shared_ptr<const Image> SharedSource() const { return image_; }
    int Width() const { return image_->width; }
    int Height() const { return image_->height; }
    void SetDecalTransparency(bool on);
    void SetDecalTransparentColor(Color argb);
    bool DecalTransparency() const { return transparent_; }
    Color DecalTransparentColor() const { return key_; }
    void SetDecalSize(float w, float h) {
        decalW = w;
        decalH = h;
    }
    // The pixels as they are drawn (colour key applied).
    Image Texels() const;
    // Grows whenever the texels change, so a renderer knows when to upload again.
    unsigned Version() const { return version_; }
    float decalW = 1, decalH = 1;

  private:
    std::shared_ptr<const Image> image_; // never changed: shared with the textures made of it
    bool transparent_ = false;
    Color key_ = 0xFF000000u;
    unsigned version_ = 1;
};

class RmMesh : public RmVisual {
  public:
    ~RmMesh() override;
    Kind VisualKind() const override { return Kind::Mesh; }

    // Faces of `verticesPerFace` corners each; with 0 the data is a list of (count, corners...)
    // ended by a count of 0. Returns the new group's index, -1 when the data is unusable
    // (a corner past the vertex count, a face of fewer than 3 corners, more than 65535 vertices).
    int AddGroup(unsigned vertexCount, unsigned faceCount, unsigned verticesPerFace, const unsigned* data);
    bool SetVertices(int group, unsigned first, unsigned count, const RmVertex* vertices);
    bool GetVertices(int group, unsigned first, unsigned count, RmVertex* out) const;
    void SetGroupColor(int group, Color argb);
    void SetGroupColorRGB(int group, float r, float g, float b);
    void SetGroupMaterial(int group, RmMaterial* material);
    RmMaterial* GetGroupMaterial(int group) const;
    void SetGroupTexture(int group, RmTexture* texture);
    RmTexture* GetGroupTexture(int group) const;
    void SetGroupQuality(int group, std::uint32_t quality);
    void SetGroupMapping(int group, std::uint32_t mapping);
    Color GetGroupColor(int group) const;
    void Scale(float sx, float sy, float sz);
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    const RmMeshGroup* Group(int group) const;
    // Brings the groups' bounding boxes up to date (after vertex changes).
    void UpdateBoxes();

  private:
    RmMeshGroup* G(int group);
    std::vector<RmMeshGroup> groups_;
};

// Collects vertices, normals and faces and makes meshes of them (one group per face colour).
class RmMeshBuilder : public RmObject {
  public:
    struct Face {
        std::vector<unsigned> corners; // vertex indices
        std::vector<unsigned> normals; // normal indices, one per corner
        Color color = 0xFFFFFFFFu;
        void SetColor(Color argb) { color = argb; }
    };
    unsigned AddVertex(const Vec3& v);
    // Faces as (count, corners...) ended by 0; the normals come later from GenerateNormals.
    void AddFaces(const unsigned* data);
    void Scale(float sx, float sy, float sz);
    // Normals averaged over faces that meet at a vertex at less than `crease` radians.
    void GenerateNormals(float crease);
    void SetColorRGB(float r, float g, float b);
    void SetColor(Color argb);
    void SetMaterial(RmMaterial* material) { material_ = material; }
    void SetQuality(std::uint32_t q) { quality_ = q; }
    Face* GetFace(int i) { return i >= 0 && i < static_cast<int>(faces_.size()) ? &faces_[i] : nullptr; }
    int FaceCount() const { return static_cast<int>(faces_.size()); }
    RmMesh* CreateMesh() const;

  private:
    std::vector<Vec3> vertices_;
    std::vector<Vec3> normals_;
    std::vector<Face> faces_;
    RmMaterial* material_ = nullptr;
    std::uint32_t quality_ = kQualityGouraud;
};

class RmLight : public RmObject {
  public:
    enum class Type { Ambient, Directional };
    RmLight(Type type, float r, float g, float b) : type(type), color(r, g, b) {}
    Type type;
    Vec3 color;
};

class RmFrame : public RmObject {
  public:
    // A root frame when parent is null; a child holds a reference from its parent.
    explicit RmFrame(RmFrame* parent = nullptr);
    ~RmFrame() override;

    RmFrame* Parent() const { return parent_; }
    bool AddChild(RmFrame* child); // moves it here, keeping its world position and orientation
    bool DeleteChild(RmFrame* child);
    const std::vector<RmFrame*>& Children() const { return children_; }

    bool AddVisual(RmVisual* visual);
    bool DeleteVisual(RmVisual* visual);
    const std::vector<RmVisual*>& Visuals() const { return visuals_; }
    bool AddLight(RmLight* light);
    const std::vector<RmLight*>& Lights() const { return lights_; }

    // Relative to `reference` (null: the parent).
    void SetPosition(const RmFrame* reference, const Vec3& position);
    Vec3 GetPosition(const RmFrame* reference) const;
    // z along dir, y along up made orthogonal to dir, x = y × z. A zero dir keeps the present z,
    // an up parallel to dir is replaced by a perpendicular, so the axes never become NaN.
    void SetOrientation(const RmFrame* reference, const Vec3& dir, const Vec3& up);
    void GetOrientation(const RmFrame* reference, Vec3& dir, Vec3& up) const;
    // Turns z toward the target's origin, y as close as possible to the reference's y.
    void LookAt(const RmFrame* target, const RmFrame* reference);

    // Local → world (row vectors: v · World()).
    D3DXMATRIX World() const;
    // Local → reference (null: world).
    D3DXMATRIX RelativeTo(const RmFrame* reference) const;

  private:
    RmFrame* parent_ = nullptr;
    std::vector<RmFrame*> children_;
    std::vector<RmVisual*> visuals_;
    std::vector<RmLight*> lights_;
    Vec3 axis_[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // rows of the rotation, in the parent's axes
    Vec3 position_{0, 0, 0};
};

// One hit of a ray pick, nearest first.
struct RmPick {
    RmFrame* frame = nullptr;
    RmVisual* visual = nullptr;
    int group = -1;
    int face = -1; // as added: an n-gon is one face
    float tu = 0, tv = 0;
    float distance = 0; // along the ray, world units
    Vec3 position;      // world
};

// Picks along a world ray through every mesh under `root` (all hits, nearest first).
std::vector<RmPick> PickRay(RmFrame* root, const Vec3& origin, const Vec3& direction);

// Where a scene is drawn: a graphics device, or none (the null backend: nothing is drawn, every
// query still works). The device is not owned.
class RmDevice : public RmObject {
  public:
    explicit RmDevice(Device* device, int width, int height);
    ~RmDevice() override;
    Device* Gfx() const { return device_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size for the same device: its textures stay made (they do not depend on the size).
    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    // Groups drawn by the last render (also counted by the null backend).
    int DrawnGroups() const { return drawn_; }
    // The device texture of a retained-mode texture, made or remade when its texels changed.
    Texture* DeviceTexture(RmTexture* texture);
    void ForgetTextures();

  private:
    friend class RmViewport;
    struct Cached {
        RmTexture* source;
        unsigned version;
        Texture* texture;
    };
    Device* device_;
    int width_, height_;
    int drawn_ = 0;
    std::vector<Cached> textures_;
};

class RmViewport : public RmObject {
  public:
    RmViewport(RmDevice* device, RmFrame* camera, int x, int y, int width, int height);
    ~RmViewport() override;
    void SetFront(float front) { front_ = front; }
    void SetBack(float back) { back_ = back; }
    // The horizontal field of view in radians.
    void SetField(float field) { field_ = field; }
    float Field() const { return field_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBackground(Color argb) { background_ = argb; }

    // World → homogeneous screen (X, Y, Z, W): the pixel is (X/W, Y/W), depth Z/W in 0..1.
    D3DXVECTOR4 Transform(const Vec3& world) const;
    // Homogeneous screen → world.
    Vec3 InverseTransform(const D3DXVECTOR4& screen) const;
    // Everything under `root` at pixel (x, y), nearest first.
    std::vector<RmPick> Pick(RmFrame* root, float x, float y) const;

    // Clears and draws the scene under `root`; lights are taken from every frame of the tree.
    bool Render(RmFrame* root);

  private:
    D3DXMATRIX View() const;
    D3DXMATRIX Projection() const;
    RmDevice* device_;
    RmFrame* camera_;
    int x_, y_, width_, height_;
    float front_ = 1, back_ = 100, field_ = 0.5f;
    Color background_ = 0xFF000000u;
};

// A texture from an image file (Windows path); null with `error` set when it cannot be read.
RmTexture* LoadTexture(const std::string& windowsPath, std::string* error = nullptr,
                       const ImageLimit& limit = kTextureLimit);

} // namespace platform::rm
