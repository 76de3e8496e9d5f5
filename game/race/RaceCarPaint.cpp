// The race car's paint: the body texture rebuilt on the CPU from its base image, its paint mask
// and three colours, the decals of the car's paint part composed onto it, the rim texture
// re-uploaded from its image, and the upload deferred while the application is inactive.
// docs/car-paint.md gives the rules the project fixed.
#include "race/RaceCar.h"

#include "race/CarManager.h"
#include "race/CarRaceHooks.h"

#include "core/Game.h"
#include "render/GameSceneManager.h"
#include "render/SceneUtilities.h"
#include "track/Scene.h"

#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"
#include "zorvikThread.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CResFileManager.h"
#include "scene/IMesh.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "video/CImage.h"
#include "video/CMaterial.h"
#include "video/CMaterialRenderer.h"
#include "video/CTextureManager.h"
#include "video/IImageLoader.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"
#include "video/PixelConvert.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace zorvik;

namespace {

namespace race_car_paint {
constexpr u32 kColladaMeshType = collada::CMeshSceneNode::Type;
} // namespace race_car_paint
constexpr video::E_PIXEL_FORMAT kPaintFormat = video::EPF_B8G8R8A8;
namespace race_car_paint {
// Has to equal the scale FindNodes gives the plane, or the shadow would change size when a repaint
// replaces it.
constexpr float kShadowPlaneScale = 1.2f;
} // namespace race_car_paint

// Built once, on first use, and shared by every image loader. The order counts, because the first
// loader that accepts a file is taken.
const std::vector<boost::intrusive_ptr<video::IImageLoader>>& engineLoaders() {
    static const std::vector<boost::intrusive_ptr<video::IImageLoader>> loaders = [] {
        std::vector<boost::intrusive_ptr<video::IImageLoader>> list;
        for (video::IImageLoader* loader : {video::createTGALoader(), video::createPNGLoader(),
                                            video::createBMPLoader(), video::createJPEGLoader()})
            if (loader) list.emplace_back(loader, false);
        return list;
    }();
    return loaders;
}

// memcpy allows any alignment. The word has the machine's byte order, and PaintPixel relies on the
// alpha being its top byte.
uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Without a hook the application counts as active, so paint is uploaded at once.
bool appActive() {
    const RaceCarHooks& hooks = GetRaceCarHooks();
    return hooks.appActive ? hooks.appActive() : true;
}

// The first texture-semantic parameter's texture of a material (null without one).
boost::intrusive_ptr<video::ITexture> materialTexture(video::CMaterial* material) {
    boost::intrusive_ptr<video::ITexture> texture;
    video::CMaterialRenderer* renderer = material ? material->getRenderer() : nullptr;
    if (!renderer) return texture;
    const u16 id = renderer->getParameterIDBySemantic(video::ESPT_TEXTURE);
    // 0xFFFF is the renderer's answer for "no such parameter"; it must not be used as an id.
    if (id != 0xFFFF) material->getParameter(id, 0, texture);
    return texture;
}

boost::intrusive_ptr<scene::IMesh> meshUnder(scene::ISceneNode* node) {
    auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(node ? FindMeshSceneNode(node) : nullptr);
    return meshNode ? meshNode->getMesh() : nullptr;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Holds a texture in a raw member slot (a reference of its own), dropping what the slot held.
void holdTexture(video::ITexture*& slot, video::ITexture* texture) {
    // The new texture is grabbed before the old one is dropped, so passing the texture the slot
    // already holds cannot free it. A null texture just empties the slot.
    if (texture) texture->grab();
    if (slot) slot->drop();
    slot = texture;
}

// Uploads a texture and lets its CPU copy go; the driver commits it at once. Off the main thread
// (the garage's build) the bind runs as a main-thread task, and the commit draw, which only the
// main thread may make, is left to it.
void makeResident(video::ITexture* texture) {
    if (!texture) return;
    texture->bind(true);
    // Tested after the bind: a texture not yet committed keeps its CPU copy, as its upload may
    // still be waiting on the main thread.
    if (texture->getClientData() && texture->hasFlags(video::ETXF_COMMITTED))
        texture->setClientData(nullptr, true, texture->hasFlags(video::ETXF_LEVEL0_ONLY));
    if (!thread::isMainThread()) return;
    if (video::IVideoDriver* driver = texture->getDriver()) driver->forceCommitTexture(texture);
}

// Level 0 of a texture written from B8G8R8A8 words, converted where the texture keeps another
// 32-bit format.
bool writeTexture(video::ITexture* texture, const uint8_t* words, size_t bytes) {
    if (!texture || !words) return false;
    const u32 w = texture->getWidth(), h = texture->getHeight();
    // The byte count must match level 0 exactly: 256 x 256 needs 262144 bytes. The cast comes
    // first so the product is formed in size_t, and the level size is tested so the copy cannot
    // run past the mapping.
    if (static_cast<size_t>(w) * h * 4 != bytes || texture->getLevelSize(0) < bytes) return false;
    auto* dst = static_cast<uint8_t*>(texture->map(video::EBMA_WRITE_CLIENT, 0, 0));
    if (!dst) {
        os::Log::write("paint: the texture cannot be mapped for writing", texture->getName().c_str(), 2);
        return false;
    }
    bool written = true;
    if (texture->getPixelFormat() == kPaintFormat)
        std::memcpy(dst, words, bytes);
    else
        written = video::convertPixels(kPaintFormat, words, w * 4, texture->getPixelFormat(), dst, w * 4, w, h, false);
    // Reached after a failed conversion as well, so the texture is never left mapped.
    texture->unmap();
    return written;
}

} // namespace

bool RaceCarImageLoader::isALoadableFileExtension(const c8* fileName) const {
    for (const auto& loader : engineLoaders())
        if (loader->isALoadableFileExtension(fileName)) return true;
    return false;
}

// A probe may move the file position, so it is restored after each one. The next loader starts at
// the same place, and the caller gets the file back as it was.
bool RaceCarImageLoader::isALoadableFileFormat(io::IReadFile* file) const {
    if (!file) return false;
    const s32 position = file->getPos();
    bool loadable = false;
    for (const auto& loader : engineLoaders()) {
        loadable = loader->isALoadableFileFormat(file);
        file->seek(position);
        if (loadable) break;
    }
    return loadable;
}

// Returns an image in the paint format with one reference for the caller, or null. Other formats
// are converted, so the paint code can treat each pixel as one 32-bit word.
video::CImage* RaceCarImageLoader::loadImage(io::IReadFile* file) const {
    if (!file) return nullptr;
    const s32 position = file->getPos();
    video::IImageLoader* chosen = nullptr;
    for (const auto& loader : engineLoaders()) {
        const bool loadable = loader->isALoadableFileFormat(file);
        file->seek(position);
        if (loadable) {
            chosen = loader.get();
            break;
        }
    }
    // The file's content decides first; the extension is asked only when no loader recognises the
    // content.
    if (!chosen)
        for (const auto& loader : engineLoaders())
            if (file->getFileName() && loader->isALoadableFileExtension(file->getFileName())) {
                chosen = loader.get();
                break;
            }
    if (!chosen) return nullptr;
    boost::intrusive_ptr<video::CImage> image(chosen->loadImage(file), false);
    if (!image || !image->getData()) return nullptr;
    if (image->getPixelFormat() == kPaintFormat) {
        // The local pointer drops its reference on return, so the caller needs one of its own. The
        // converted image below is not held by such a pointer and already carries it.
        image->grab();
        return image.get();
    }
    auto* converted = new video::CImage(kPaintFormat, *image);
    if (converted->getPixelFormat() != kPaintFormat || !converted->getData()) {
        converted->drop();
        return nullptr;
    }
    return converted;
}

// An empty name returns null without a message. SetupPaintTextures relies on this when it blanks
// the names of a car that stays unpainted.
boost::intrusive_ptr<video::CImage> RaceCar::LoadPaintImage(const char* name) {
    if (!name || !*name) return nullptr;
    video::CTextureManager* textures = PaintTextureManager();
    io::IFileSystem* files = textures ? textures->getFileSystem() : nullptr;
    if (!files)
        if (collada::CResFileManager* manager = collada::CResFileManager::getInstance()) files = manager->getFileSystem();
    boost::intrusive_ptr<io::IReadFile> file(files ? files->createAndOpenFile(name) : nullptr, false);
    if (!file) {
        os::Log::write("paint: image not found", name, 2);
        return nullptr;
    }
    boost::intrusive_ptr<video::CImage> image(m_imageLoader.loadImage(file.get()), false);
    if (!image) os::Log::write("paint: image does not decode", name, 2);
    return image;
}

// Prefers the driver of a texture the car already paints and falls back to the game's driver. Null
// when there is neither.
video::CTextureManager* RaceCar::PaintTextureManager() const {
    for (video::ITexture* texture : m_pPaintTextures)
        if (texture && texture->getDriver()) return texture->getDriver()->getTextureManager();
    GameSceneManager* manager = GetGameSceneManager();
    video::IVideoDriver* driver = manager ? manager->Driver : nullptr;
    return driver ? driver->getTextureManager() : nullptr;
}

uint32_t RaceCar::GetTextureByteSize(const video::ITexture* texture) { return GetTextureMemorySize(texture); }

// Needs the node table from FindNodes. It picks the texture to paint and the names of the images
// BeginPaint will read; no pixels are written here. A failure leaves slot 0 as it was and still
// returns true, so the result does not tell whether the car can be painted.
bool RaceCar::SetupPaintTextures(int raceIndex) {
    // 1. The body texture: the first of the body mesh's textures not named "_Body...".
    scene::ISceneNode* node = m_pNodes[kHiRes] ? m_pNodes[kHiRes] : m_pNodes[kFullRes];
    const boost::intrusive_ptr<scene::IMesh> mesh = meshUnder(node);
    boost::intrusive_ptr<video::ITexture> body;
    for (u32 b = 0; mesh && b < mesh->getMeshBufferCount(); ++b) {
        boost::intrusive_ptr<video::ITexture> texture = materialTexture(mesh->getMaterial(b).get());
        if (!texture) continue;
        const std::string name = texture->getName().c_str();
        if (name.size() >= 5 && startsWith(name, "_Body")) continue;
        body = texture;
        break;
    }
    if (!body) {
        os::Log::write("paint: the model has no body texture", m_modelName.c_str(), 2);
        return true;
    }
    const std::string name = body->getName().c_str();
    // 2.
    const size_t bodyAt = name.find("_Body");
    // "red_Body.tga" gives the prefix "red" and so the mask "red_mask.tga", or "red_mask_low.tga"
    // for an opponent. A name without "_Body" is used whole as the prefix.
    const std::string prefix = bodyAt == std::string::npos ? name : name.substr(0, bodyAt);
    m_paintTextureNames[0] = name.c_str();
    m_paintTextureNames[1] = (prefix + "_mask.tga").c_str();
    // 3. The local player's car paints its model's own texture.
    if (!m_bOpponent) {
        holdTexture(m_pPaintTextures[0], body.get());
        return true;
    }
    // 4. Opponents paint a low-detail texture of their own.
    std::string low = name.substr(0, name.find(".tga"));
    const size_t lowAt = low.find("_low");
    // "red_Body.tga" becomes "red_Body_low.tga", while a name that already contains "_low" only
    // gets its extension back. The model may have been loaded with low textures, so both cases
    // occur.
    low += lowAt != std::string::npos && lowAt >= 1 ? ".tga" : "_low.tga";
    m_paintTextureNames[0] = low.c_str();
    m_paintTextureNames[1] = (prefix + "_mask_low.tga").c_str();
    const RaceCarHooks& hooks = GetRaceCarHooks();
    video::CTextureManager* textures = body->getDriver() ? body->getDriver()->getTextureManager() : nullptr;
    const boost::intrusive_ptr<video::ITexture> lowTexture =
        hooks.findTexture ? hooks.findTexture(low.c_str()) : textures ? textures->getTexture(low.c_str()) : nullptr;
    // Only a width of 512 is halved: 512 x 512 becomes 256 x 256, the size at which the decal code
    // switches to half scale. Other sizes are kept.
    const bool halve = body->getWidth() == 512;
    video::STextureDesc desc;
    desc.Type = video::ETT_2D;
    desc.Format = body->getPixelFormat();
    desc.Width = halve ? 256 : body->getWidth();
    desc.Height = halve ? body->getHeight() / 2 : body->getHeight();
    desc.HasMipMaps = body->getLevelCount() > 1;
    // Without a low-detail image of that size the new texture could never be filled: the car keeps
    // the model's texture, unpainted.
    if (!lowTexture || lowTexture->getWidth() != desc.Width || lowTexture->getHeight() != desc.Height || !textures) {
        os::Log::writef(2, "paint: no %ux%u low-detail body image %s; the body stays unpainted", desc.Width, desc.Height,
                        low.c_str());
        m_paintTextureNames[0] = m_paintTextureNames[1] = "";
        return true;
    }
    // When another car already holds the model, the race index is appended so that cars do not
    // share one painted texture: for index 3, "red_Body_low.tga" becomes "red_Body_low.tga3". The
    // image name in m_paintTextureNames keeps its plain form, as the file has no such suffix.
    const std::string ownName = m_bModelResident ? low + std::to_string(raceIndex) : low;
    boost::intrusive_ptr<video::ITexture> own = textures->addTexture(ownName.c_str(), desc);
    if (!own) {
        os::Log::write("paint: the low-detail body texture cannot be made", ownName.c_str(), 2);
        m_paintTextureNames[0] = m_paintTextureNames[1] = "";
        return true;
    }
    ReplaceNodeTexture(m_pRootNode, body.get(), own);
    holdTexture(m_pPaintTextures[0], own.get());
    m_bOwnsBodyTexture = true;
    return true;
}

// Chooses the rim texture for slot 1. A car whose model is already in use gets a copy under its
// own name, so that its upload does not touch the other car's rims.
void RaceCar::PaintWheels(int raceIndex) {
    // 1.
    scene::ISceneNode* node = m_pNodes[kHiRes] ? m_pNodes[kRimHiResBL] : m_pNodes[kRimFL];
    const boost::intrusive_ptr<scene::IMesh> mesh = meshUnder(node);
    // 2, 3. The first texture not named "_wheel...".
    boost::intrusive_ptr<video::ITexture> rim;
    for (u32 k = 0; mesh && k < mesh->getMeshBufferCount(); ++k) {
        boost::intrusive_ptr<video::ITexture> texture = materialTexture(mesh->getMaterial(k).get());
        if (!texture) continue;
        if (startsWith(texture->getName().c_str(), "_wheel")) continue;
        rim = texture;
        break;
    }
    // Emptied before the test below, so a model without a rim texture does not go on painting an
    // earlier one.
    holdTexture(m_pPaintTextures[1], nullptr);
    if (!rim) {
        m_paintTextureNames[2] = "";
        os::Log::write("paint: the model has no rim texture", m_modelName.c_str(), 2);
        return;
    }
    // 4.
    m_paintTextureNames[2] = rim->getName();
    // 5. A model another car holds: a rim texture of this car's own.
    video::CTextureManager* textures = rim->getDriver() ? rim->getDriver()->getTextureManager() : nullptr;
    if (m_bModelResident && textures) {
        // The index goes only into the texture's name. The image name was stored above from the
        // original texture, since that is the file BeginPaint opens.
        const std::string name = std::string(rim->getName().c_str()) + std::to_string(raceIndex);
        video::STextureDesc desc;
        desc.Type = video::ETT_2D;
        desc.Format = kPaintFormat;
        desc.Width = rim->getWidth();
        desc.Height = rim->getHeight();
        desc.HasMipMaps = rim->getLevelCount() > 1;
        boost::intrusive_ptr<video::ITexture> own = textures->addTexture(name.c_str(), desc);
        if (own) {
            // The distance between the first two level offsets is the size of level 0. The block
            // is zeroed, so the texture has defined contents until the first paint fills it.
            const u32 size = own->getLevelOffset(1) - own->getLevelOffset(0);
            u8* data = video::ITexture::allocateClientData(size);
            std::memset(data, 0, size);
            own->setClientData(data, true, own->getLevelCount() > 1);
            ReplaceNodeTexture(m_pRootNode, rim.get(), own);
            rim = own;
            m_bOwnsRimTexture = true;
        } else {
            // Not fatal: the car goes on with the model's own rim texture, which slot 1 then
            // holds.
            os::Log::write("paint: the car's own rim texture cannot be made", name.c_str(), 2);
        }
    }
    holdTexture(m_pPaintTextures[1], rim.get());
}

// Pointer and size are cleared together, because other methods take a non-null buffer to mean that
// its size is valid. Calling it on an empty slot does nothing.
void RaceCar::FreePaintBuffer(int k) {
    delete[] m_pPaintBuffers[k];
    m_pPaintBuffers[k] = nullptr;
    m_paintBufferSizes[k] = 0;
}

// Gives image 0, the base, or 1, the mask, loaded at most once per paint pass. A failure is
// remembered as well, so a missing file is opened and logged only once. An image is accepted only
// if it has the body texture's size and exactly its byte count, which lets the pixel loops run
// over base, mask and buffer with one count. BeginPaint and EndPaint reset the cache.
const video::CImage* RaceCar::PaintPassImage(int which) {
    if (m_passImageTried[which]) return m_passImages[which].get();
    m_passImageTried[which] = true;
    const video::ITexture* body = m_pPaintTextures[0];
    boost::intrusive_ptr<video::CImage> image = LoadPaintImage(m_paintTextureNames[which].c_str());
    if (image && body &&
        (image->Width != body->getWidth() || image->Height != body->getHeight() ||
         static_cast<size_t>(image->getDataSize()) < static_cast<size_t>(image->Width) * image->Height * 4 ||
         static_cast<size_t>(image->Width) * image->Height * 4 != GetTextureByteSize(body))) {
        os::Log::writef(2, "paint: the image %s is %ux%u, the body texture %ux%u of %u bytes; the body stays unpainted",
                        m_paintTextureNames[which].c_str(), image->Width, image->Height, body->getWidth(),
                        body->getHeight(), GetTextureByteSize(body));
        image = nullptr;
    }
    m_passImages[which] = body ? image : nullptr;
    return m_passImages[which].get();
}

// Opens a paint pass. It drops the cached images and old buffers, then fills buffer 0 from the
// body's base image and buffers 1 and 3 from the rim image. A buffer left null means that part is
// not painted in this pass, and the later steps test for that.
void RaceCar::BeginPaint() {
    for (int k = 0; k < 2; ++k) {
        m_passImages[k] = nullptr;
        m_passImageTried[k] = false;
    }
    for (int k = 0; k < 4; ++k) FreePaintBuffer(k);
    // 1. The body: its base image.
    if (m_pPaintTextures[0]) {
        const uint32_t size = GetTextureByteSize(m_pPaintTextures[0]);
        if (const video::CImage* base = PaintPassImage(0); base && size) {
            m_pPaintBuffers[0] = new uint8_t[size];
            std::memcpy(m_pPaintBuffers[0], base->getData(), size);
            m_paintBufferSizes[0] = size;
        }
    }
    // 2. The rim: its image, and the copy that is uploaded.
    if (video::ITexture* rim = m_pPaintTextures[1]) {
        const uint32_t size = GetTextureByteSize(rim);
        const boost::intrusive_ptr<video::CImage> image = LoadPaintImage(m_paintTextureNames[2].c_str());
        if (image && (image->Width != rim->getWidth() || image->Height != rim->getHeight() ||
                      static_cast<size_t>(image->Width) * image->Height * 4 != size || image->getDataSize() < size)) {
            os::Log::writef(2, "paint: the rim image %s is %ux%u, its texture %ux%u of %u bytes; the rim stays as it is",
                            m_paintTextureNames[2].c_str(), image->Width, image->Height, rim->getWidth(), rim->getHeight(),
                            size);
        } else if (image && size) {
            // Two equal copies of the rim image; CommitPaint and ComposeDecals upload number 3.
            for (int k : {1, 3}) {
                m_pPaintBuffers[k] = new uint8_t[size];
                std::memcpy(m_pPaintBuffers[k], image->getData(), size);
                m_paintBufferSizes[k] = size;
            }
        }
    }
}

uint32_t RaceCar::PaintPixel(uint32_t base, uint32_t mask, const uint8_t colours[9]) {
    return PaintPixel(base, mask, colours, sDriverType);
}

uint32_t RaceCar::PaintPixel(uint32_t base, uint32_t mask, const uint8_t colours[9], int driverType) {
    // 1.
    if (mask == 0xFF000000u) return base;
    // 2. The strongest of the transparency and the three channels picks the colour.
    const int t = 255 - static_cast<int>(mask >> 24);
    const int c1 = static_cast<int>((mask >> 16) & 0xFF), c2 = static_cast<int>((mask >> 8) & 0xFF),
              c3 = static_cast<int>(mask & 0xFF);
    // A tie with the transparency counts as transparency, so such a pixel keeps its base. The pure
    // opaque black mask above would end the same way; testing it first only saves the work.
    const int m = std::max({t, c3, c2, c1});
    // The transparency would pick a fourth colour, which no caller supplies: the pixel stays unpainted.
    if (t == m) return base;
    // On equal channels the low byte wins, then the second, then the third. The order of the
    // colours differs from that of the channels: the low byte selects colour 2, the second byte
    // colour 0, the third byte colour 1.
    const int colour = c3 == m ? 2 : c2 == m ? 0 : 1;
    const uint8_t* rgb = colours + 3 * colour;
    // 3. The colour's red meets the base's low byte, its blue the base's third byte.
    const int b1 = static_cast<int>((base >> 16) & 0xFF), b2 = static_cast<int>((base >> 8) & 0xFF),
              b3 = static_cast<int>(base & 0xFF);
    // The base acts as shading around 128, and m scales the colour. A colour value of 200 with m =
    // 255 on a base byte of 128 stays 200; with m = 128 on a base byte of 100 it becomes 100 + 100
    // - 128 = 72. Sums run from -128 to 382, hence the clamp.
    int out1 = std::clamp(rgb[0] * m / 255 + b3 - 128, 0, 255);
    int out2 = std::clamp(rgb[1] * m / 255 + b2 - 128, 0, 255);
    int out3 = std::clamp(rgb[2] * m / 255 + b1 - 128, 0, 255);
    // 4. The shader driver's textures are premultiplied.
    const int alpha = static_cast<int>(base >> 24);
    // With alpha 128 an output of 200 becomes 200 * 128 / 255 = 100. With driver type 0 the
    // colours are left as they are.
    if (driverType != 0) {
        out1 = out1 * alpha / 255;
        out2 = out2 * alpha / 255;
        out3 = out3 * alpha / 255;
    }
    // 5.
    return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(out1) << 16 | static_cast<uint32_t>(out2) << 8 |
           static_cast<uint32_t>(out3);
}

// The count is in pixels, not bytes. With reusePairs, a run of equal base and mask words is
// computed once, which changes only the speed, since colours and driver type are fixed for the
// whole call.
void RaceCar::PaintPixels(const uint8_t* base, const uint8_t* mask, uint8_t* out, size_t count,
                          const uint8_t colours[9], int driverType, bool reusePairs) {
    uint32_t lastBase = 0, lastMask = 0, lastOut = 0;
    // Needed because the first pixel may really be 0 with mask 0; without the flag it would match
    // the initial values and take lastOut without being computed.
    bool have = false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t b = load32(base + i * 4), m = load32(mask + i * 4);
        if (!reusePairs || !have || b != lastBase || m != lastMask) {
            lastOut = PaintPixel(b, m, colours, driverType);
            lastBase = b;
            lastMask = m;
            have = true;
        }
        store32(out + i * 4, lastOut);
    }
}

// Takes three colours of three bytes each. They are stored before any test, so a car that cannot
// be painted now still knows its colours for a later repaint. The pixels are computed from the
// untouched base image, not from the buffer, so repeated calls replace the colour instead of
// adding to it.
void RaceCar::ApplyPaintColors(const uint8_t colours[9]) {
    // The colours are kept for a repaint of the car.
    if (colours != m_paintColors) std::memcpy(m_paintColors, colours, sizeof(m_paintColors));
    // No buffer means BeginPaint found no usable base image, or no pass is open.
    if (!m_pPaintBuffers[0]) return;
    const video::CImage* base = PaintPassImage(0);
    const video::CImage* mask = PaintPassImage(1);
    if (!base || !mask) return;
    PaintPixels(static_cast<const uint8_t*>(base->getData()), static_cast<const uint8_t*>(mask->getData()),
                m_pPaintBuffers[0], m_paintBufferSizes[0] / 4, m_paintColors, sDriverType, true);
}

// Writes the buffers into the textures. With a chosen decal frame ComposeDecals does the whole
// job, rim included, so the method returns there. Buffer 0 belongs to texture 0, buffer 3 to
// texture 1.
void RaceCar::CommitPaint() {
    const bool decals = !m_decalFrames.empty() && m_decalIndex >= 0 &&
                        m_decalIndex < static_cast<int32_t>(m_decalFrames.size());
    if (decals) {
        // Placement 0 is left out: a frame with four placements draws 1 to 3. With a single
        // placement last is 0, so the range is empty and only the paint is written.
        const int32_t last = static_cast<int32_t>(m_decalFrames[static_cast<size_t>(m_decalIndex)].modules.size()) - 1;
        ComposeDecals(m_decalIndex, 1, last);
        return;
    }
    if (m_pPaintBuffers[0]) writeTexture(m_pPaintTextures[0], m_pPaintBuffers[0], m_paintBufferSizes[0]);
    if (m_pPaintBuffers[3]) writeTexture(m_pPaintTextures[1], m_pPaintBuffers[3], m_paintBufferSizes[3]);
    if (RaceCarInRaceState() && appActive())
        for (int k = 0; k < 2; ++k)
            if (m_pPaintBuffers[k == 0 ? 0 : 3]) makeResident(m_pPaintTextures[k]);
}

// Closes the pass that BeginPaint opened: it writes the textures, frees the buffers and the
// decals, and either uploads or marks the car for a later repaint. m_decalIndex and m_paintColors
// survive, and RepaintIfDirty rebuilds the paint from those two.
void RaceCar::EndPaint() {
    // Noted before the buffers are freed, because the loop below must refresh only the textures
    // this pass wrote.
    const bool wrote[2] = {m_pPaintBuffers[0] != nullptr, m_pPaintBuffers[3] != nullptr};
    CommitPaint();
    for (int k = 0; k < 4; ++k) FreePaintBuffer(k);
    if (appActive()) {
        for (int k = 0; k < 2; ++k) {
            video::ITexture* texture = m_pPaintTextures[k];
            if (!texture || !wrote[k]) continue;
            video::regenerateMipmapLevels(texture);
            makeResident(texture);
        }
    } else {
        // The mipmaps and the upload are left out while the application is inactive;
        // RepaintIfDirty later runs the whole pass again.
        m_bPaintDirty = true;
    }
    ClearDecals();
    m_decalModules.clear();
    for (int k = 0; k < 2; ++k) {
        m_passImages[k] = nullptr;
        m_passImageTried[k] = false;
    }
}

// With whole set it runs a complete pass. Without it, only the colours are computed into the
// buffers, and the caller has to supply BeginPaint and EndPaint, as SetDecal does.
void RaceCar::SetPaintColor(int index, bool whole) {
    // A set outside the catalogue's ten and the custom colours would read other parameters as colours.
    if (index < 0 || index > carfiles::kCustomPaintIndex) index = 0;
    m_paintIndex = index;
    if (whole) BeginPaint();
    (void)GetTextureByteSize(m_pPaintTextures[0]);
    // Without a car manager these stay zero, so black is applied and also stored as the car's
    // colour.
    uint8_t colours[9] = {};
    if (CarManager* cars = CarManager::FindInstance())
        for (int k = 0; k < 3; ++k) {
            const uint32_t rgb =
                static_cast<uint32_t>(cars->GetCarParam(CatalogueIndex(), carfiles::PaintColourParam(index) + k));
            // Each parameter holds one colour as 0xRRGGBB: 0x336699 is split into 51, 102 and 153.
            colours[3 * k] = static_cast<uint8_t>(rgb >> 16);
            colours[3 * k + 1] = static_cast<uint8_t>(rgb >> 8);
            colours[3 * k + 2] = static_cast<uint8_t>(rgb);
        }
    ApplyPaintColors(colours);
    if (whole) {
        // The chosen decals go on again over the new colours (the last paint's frames are gone).
        if (m_decalFrames.empty() && m_decalIndex >= 0) {
            // The choice is read before LoadDecals and checked against the new frame count
            // afterwards. With 3 frames, a choice of 5 falls back to 0; with no frames it becomes
            // -1, meaning no decal.
            const int32_t chosen = m_decalIndex;
            LoadDecals();
            m_decalIndex = chosen < static_cast<int32_t>(m_decalFrames.size()) ? chosen : m_decalFrames.empty() ? -1 : 0;
            PrepareChosenDecal();
        }
        EndPaint();
    }
}

// Repeats a paint whose upload was put off. It uses the stored colours rather than the catalogue,
// and the stored decal index, since EndPaint has thrown the frames away.
void RaceCar::RepaintIfDirty() {
    if (!m_bPaintDirty) return;
    // Cleared first: a paint that is deferred again sets it anew.
    m_bPaintDirty = false;
    // 1. The colours the car was last painted with.
    BeginPaint();
    ApplyPaintColors(m_paintColors);
    // 2. The decal set the car was last painted with.
    const int32_t chosen = m_decalIndex;
    LoadDecals();
    const int32_t frames = static_cast<int32_t>(m_decalFrames.size());
    // -1 is a valid choice and is kept. With 3 frames, 3 or more and anything below -1 become 0;
    // without frames the result is -1.
    m_decalIndex = chosen >= frames || chosen < -1 ? (frames > 0 ? 0 : -1) : chosen;
    PrepareChosenDecal();
    EndPaint();
    // 3.
    ReplaceShadowPlane();
}

// The scene's cars are taken by index until the first null, so a car behind a gap in the list
// would not be reached.
void RaceCar::RepaintShownCars() {
    Game* game = Game::GetInstance();
    Scene* scene = game ? game->GetScene() : nullptr;
    if (!scene) return;
    for (int32_t i = 0; RaceCar* car = scene->GetRaceCar(i); ++i) car->RepaintIfDirty();
}

// Makes a fresh node from the mesh of the current shadow plane. Each failure returns before the
// old plane is touched, so the car keeps the one it has. States 33 and 34 are left out, as in
// FindNodes.
void RaceCar::ReplaceShadowPlane() {
    scene::ISceneNode* plane = m_pNodes[kShadowPlane];
    const RaceCarHooks& hooks = GetRaceCarHooks();
    const int state = carenv::StateId();
    if (!plane || !m_pRootNode || state == 33 || state == 34 || !hooks.makeCarMeshNode) return;
    auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(plane->getSceneNodeFromType(race_car_paint::kColladaMeshType));
    if (!meshNode || !meshNode->getMesh()) return;
    scene::ISceneNode* node = hooks.makeCarMeshNode(meshNode->getMesh());
    if (!node) return;
    node->setPosition(core::vector3df(0.f, 0.f, 0.f));
    m_pRootNode->addChild(node);
    // Only after addChild, when the root holds a reference; dropping earlier could destroy the
    // node.
    node->drop();
    plane->remove();
    m_pNodes[kShadowPlane] = node;
    const float scale = race_car_paint::kShadowPlaneScale;
    node->setScale(core::vector3df(scale, scale, scale));
}

// Clears everything from an earlier load and then reads the car's paint part. Without a manager or
// a part the car simply has no frames, and the callers turn that into index -1.
void RaceCar::LoadDecals() {
    // 1.
    ClearDecals();
    m_decalModules.clear();
    m_decals.Clear();
    for (uint8_t*& scratch : m_pDecalScratch) {
        delete[] scratch;
        scratch = nullptr;
    }
    // 2.
    CarManager* cars = CarManager::FindInstance();
    if (!cars) return;
    boost::intrusive_ptr<io::IReadFile> part(cars->OpenPart(CatalogueIndex(), cars->GetPaintPart()), false);
    if (!part) return;
    // 3 to 6.
    DecalTables tables;
    ReadDecalData(part.get(), m_decals, m_decalModules, m_decalFrames, &tables);
    // The tables are local, so copies go into the scratch slots: placements in 0, frames in 1. An
    // empty table leaves its slot null. PrepareChosenDecal frees both.
    const std::vector<uint8_t>* table[2] = {&tables.placements, &tables.frames};
    for (int k = 0; k < 2; ++k) {
        if (table[k]->empty()) continue;
        m_pDecalScratch[k] = new uint8_t[table[k]->size()];
        std::memcpy(m_pDecalScratch[k], table[k]->data(), table[k]->size());
    }
}

// Prepares the sprite of one placement for drawing. Indices out of range, a placement without a
// module and an image that cannot be loaded are skipped quietly, so one bad decal does not stop
// the others.
void RaceCar::PrepareDecalFrame(int frame, int placement, int dx, int dy) {
    if (frame < 0 || static_cast<size_t>(frame) >= m_decalFrames.size()) return;
    std::vector<DecalFrameModule>& placements = m_decalFrames[static_cast<size_t>(frame)].modules;
    if (placement < 0 || static_cast<size_t>(placement) >= placements.size()) return;
    DecalFrameModule& placed = placements[static_cast<size_t>(placement)];
    DecalModule* module = placed.module;
    if (!module) return;
    // 1.
    const PaintImageLoader loader = [this](const char* name) { return LoadPaintImage(name); };
    if (!m_decals.SelectImage(module->imageId, loader) || !m_decals.holder.pixels) return;
    // 2 to 6.
    const video::ITexture* body = m_pPaintTextures[0];
    // Both sides must be 256. ComposeDecals makes the same test, and the two have to agree, or
    // sprites would be prepared at one scale and drawn at another.
    const bool half = body && body->getWidth() == 256 && body->getHeight() == 256;
    const video::CImage* base = PaintPassImage(0);
    PrepareDecalSprite(placed, m_decals.holder, dx, dy, half, base ? static_cast<const uint8_t*>(base->getData()) : nullptr,
                       base ? static_cast<int>(base->Width) : 0, base ? static_cast<int>(base->Height) : 0);
}

// Draws placements first to last of a frame and writes the body and the rim. The placements must
// have been through PrepareDecalFrame before.
void RaceCar::ComposeDecals(int frame, int first, int last) {
    video::ITexture* body = m_pPaintTextures[0];
    // 1, 2. Drawn over a copy of the painted body, which is written into texture 0.
    if (body && m_pPaintBuffers[0]) {
        // Drawing on a copy leaves buffer 0 with the plain paint, so composing again starts from a
        // body without decals.
        std::vector<uint8_t> work(m_pPaintBuffers[0], m_pPaintBuffers[0] + m_paintBufferSizes[0]);
        const video::CImage* mask = PaintPassImage(1);
        const int w = static_cast<int>(body->getWidth()), h = static_cast<int>(body->getHeight());
        const bool half = w == 256 && h == 256;
        // Without a mask no decal is drawn, but the copy is still written below, so the body gets
        // its contents all the same.
        if (!mask) {
            os::Log::write("paint: no paint mask, so no decals are drawn", m_paintTextureNames[1].c_str(), 2);
        } else if (frame >= 0 && static_cast<size_t>(frame) < m_decalFrames.size()) {
            ComposeDecalFrame(m_decalFrames[static_cast<size_t>(frame)], first, last, half, work.data(),
                              static_cast<const uint8_t*>(mask->getData()), w, h);
        }
        if (writeTexture(body, work.data(), work.size()) && appActive()) makeResident(body);
    }
    // 3.
    if (m_pPaintBuffers[3] && writeTexture(m_pPaintTextures[1], m_pPaintBuffers[3], m_paintBufferSizes[3]) &&
        appActive())
        makeResident(m_pPaintTextures[1]);
}

// Slots count from 1 and slot 0 means no decal. Page 0 slot 1 gives index 0; page 2 slot 3 gives
// two full pages plus 2. The upper limit is not checked here, since the frame count is known only
// after LoadDecals.
int32_t RaceCar::DecalIndexOf(int page, int slot) {
    if (slot == 0 || page < 0) return -1;
    // Computed in 64 bits so that a large page number cannot overflow; the clamp then brings it
    // into range, and a negative slot that falls below zero ends at -1.
    const int64_t index = static_cast<int64_t>(slot) + int64_t(carfiles::kDecalsPerPage) * page - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(index, -1, INT32_MAX));
}

// Prepares the placements CommitPaint will draw, which is why it too starts at 1. LoadDecals must
// have run and m_decalIndex must be set.
void RaceCar::PrepareChosenDecal() {
    const int32_t d = m_decalIndex;
    if (d >= 0 && static_cast<size_t>(d) < m_decalFrames.size()) {
        const size_t count = m_decalFrames[static_cast<size_t>(d)].modules.size();
        for (size_t k = 1; count >= 2 && k < count; ++k) PrepareDecalFrame(d, static_cast<int>(k), 0, 0);
    }
    for (uint8_t*& scratch : m_pDecalScratch) {
        delete[] scratch;
        scratch = nullptr;
    }
    // Can go now: ComposeDecals works from the frames and no longer asks m_decals for images.
    m_decals.Clear();
}

// Chooses a decal and paints the car with it. The colours are put on first, then the frames are
// loaded and prepared, and EndPaint composes both. With whole unset, the caller has to open and
// close the pass.
void RaceCar::SetDecal(int page, int slot, bool whole) {
    // 1.
    if (whole) BeginPaint();
    // Passes false because the pass is already open; true would run a second pass whose EndPaint
    // frees the buffers this one still needs.
    SetPaintColor(m_paintIndex, false);
    // 2, 3.
    int32_t index = DecalIndexOf(page, slot);
    LoadDecals();
    const int32_t frames = static_cast<int32_t>(m_decalFrames.size());
    // A decal beyond the last frame falls back to frame 0, or to none when the car has no frames.
    if (index >= frames) index = frames > 0 ? 0 : -1;
    m_decalIndex = index;
    // 4, 5.
    PrepareChosenDecal();
    if (whole) EndPaint();
}
