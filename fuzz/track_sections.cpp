// The track list over an arbitrary ".track" file: the list loads (the sample race track's file is
// the input, the other eleven are missing), then every section from -1 to 3 is looked up and the
// object section read when it opens.
#include "CEngineObjectFactory.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "os.h"
#include "track/TrackList.h"
#include "track/TrackObject.h"

#include "support/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zorvik;

namespace {

struct Folder {
    Folder() {
        path = qxfuzz::ScratchFolder("tracks");
        io::IFileSystem* fs = nullptr;
        CEngineObjectFactory::getActive()->createFileSystem(fs);
        files = fs;
        TrackList::GetInstance()->SetFileSystem(files, path);
    }
    std::string path;
    io::IFileSystem* files = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    os::Log::setLevel(4);
    static Folder folder;
    if (folder.path.empty() || !folder.files) return 0;
    const std::string name = folder.path + "/Alps.track";
    FILE* out = std::fopen(name.c_str(), "wb");
    if (!out) return 0;
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);

    TrackList* list = TrackList::GetInstance();
    list->Load();
    (void)list->FindTrack(list->GetHeaderWord(0, 0));
    (void)list->GetDeviceLimit(0);
    (void)list->GetTrackVoiceId(0);
    for (int section = -1; section <= 3; ++section) {
        io::IReadFile* file = list->OpenTrackSection(0, section);
        if (!file) continue;
        if (file->getPos() > file->getSize()) __builtin_trap();
        if (section == 1) {
            TrackObjectList objects;
            ReadTrackObjects(file, objects);
        }
        file->drop();
    }
    list->Destroy();
    return 0;
}
