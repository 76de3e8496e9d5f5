#include "app/Launcher.h"
#include "app/GameAlloc.h"

#include "platform/gl/GLContext.h"

#include "CEngineObjectFactory.h"
#include "FileIndexFormat.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"
#include "zorvikCleanup.h"
#include "zorvikTask.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace app {

namespace {

void printUsage() {
    std::fprintf(stderr,
                 "usage: quorvex [--data-dir DIR] [--documents-dir DIR] [--screensize WxH] [--frames N]\n"
                 "               [--frame-dir DIR] [--headless] [--es1]\n");
}

bool parseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 && h <= 8192;
}

} // namespace

bool parseLaunchOptions(int argc, char** argv, LaunchOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quorvex: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return false;
            o.dataDir = v;
        } else if (a == "--documents-dir") {
            const char* v = value("--documents-dir");
            if (!v) return false;
            o.documentsDir = v;
        } else if (a == "--frame-dir") {
            const char* v = value("--frame-dir");
            if (!v) return false;
            o.frameDir = v;
        } else if (a == "--screensize") {
            const char* v = value("--screensize");
            if (!v || !parseSize(v, o.width, o.height)) {
                std::fprintf(stderr, "quorvex: --screensize takes WxH\n");
                return false;
            }
        } else if (a == "--frames") {
            const char* v = value("--frames");
            if (!v) return false;
            char* end = nullptr;
            long n = std::strtol(v, &end, 10);
            if (!end || *end || n < 0 || n > 1000000) {
                std::fprintf(stderr, "quorvex: --frames takes a count\n");
                return false;
            }
            o.frames = static_cast<int>(n);
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--es1") {
            o.es1 = true;
        } else if (a == "--help" || a == "-h") {
            printUsage();
            return false;
        } else {
            std::fprintf(stderr, "quorvex: unknown option %s\n", a.c_str());
            printUsage();
            return false;
        }
    }
    return true;
}

int runLauncher(int argc, char** argv) {
    LaunchOptions opts;
    if (!parseLaunchOptions(argc, argv, opts)) return 2;

    platform::gl::ContextConfig cfg;
    cfg.api = opts.es1 ? platform::gl::Api::ES1 : platform::gl::Api::ES2;
    cfg.width = opts.width;
    cfg.height = opts.height;
    cfg.wantWindow = !opts.headless;
    std::string error;
    auto ctx = platform::gl::createContext(cfg, error);
    if (!ctx) {
        std::fprintf(stderr, "quorvex: no OpenGL ES context: %s\n", error.c_str());
        return 1;
    }
    const bool windowed = ctx->isWindowed();
    int frames = opts.frames >= 0 ? opts.frames : (windowed ? -1 : 120);
    if (!windowed && opts.frameDir.empty()) opts.frameDir = "frames";
    if (!opts.frameDir.empty()) std::filesystem::create_directories(opts.frameDir);
    std::printf("quorvex: %s, OpenGL ES %s, %dx%d\n", ctx->backendName(), opts.es1 ? "1.1" : "2.0", ctx->width(),
                ctx->height());

    zorvik::initCleanupCallbacks();
    zorvik::task::startWorkerThreads(1);
    zorvik::memory::resizeProcessBufferHeap(524288);
    zorvik::os::Timer::startRealBase();

    // The bundle: the file index and the texture archives of the data folder.
    zorvik::io::IFileSystem* fs = nullptr;
    zorvik::CEngineObjectFactory::getActive()->createFileSystem(fs);
    if (fs && !opts.dataDir.empty()) {
        const std::string data = opts.dataDir + "/data";
        if (!fs->changeWorkingDirectoryTo(data.c_str())) {
            std::fprintf(stderr, "quorvex: no data folder %s\n", data.c_str());
        } else if (!fs->loadFileIndex("file000000.dat", zorvik::io::kDefaultFileIndexFormat.key, "")) {
            std::fprintf(stderr, "quorvex: the file index of %s could not be read\n", data.c_str());
        } else {
            int mounted = 0;
            for (const char* a : {"trackTextures.zip", "carTextures.zip", "trafficTextures.zip", "objectsTextures.zip",
                                  "sceneTextures.zip", "particleTextures.zip"})
                mounted += fs->addZipFileArchive(a) ? 1 : 0;
            std::printf("quorvex: data folder %s, %d texture archives\n", data.c_str(), mounted);
        }
    }

    bool running = true;
    for (int frame = 0; running && (frames < 0 || frame < frames); ++frame) {
        if (windowed) {
            SDL_Event ev;
            while (SDL_PollEvent(&ev))
                if (ev.type == SDL_QUIT || (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_ESCAPE)) running = false;
        }
        zorvik::os::Timer::tick();
        const float t = static_cast<float>(frame) / 60.0f;
        glViewport(0, 0, ctx->width(), ctx->height());
        glClearColor(0.1f, 0.2f + 0.2f * std::sin(t), 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!opts.frameDir.empty() && (frame % 30) == 0) {
            std::vector<unsigned char> px;
            ctx->readPixels(px);
            char name[64];
            std::snprintf(name, sizeof name, "/frame%05d.png", frame);
            platform::gl::writePNG(opts.frameDir + name, ctx->width(), ctx->height(), px);
        }
        ctx->swapBuffers();
        if (windowed) SDL_Delay(1);
    }

    if (fs) fs->drop();
    zorvik::task::CTaskQueue::instance().quit();
    zorvik::runCleanupCallbacks();
    std::printf("quorvex: done\n");
    return 0;
}

} // namespace app
