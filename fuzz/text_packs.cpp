// Fuzz target: the ".bar" text-pack reader. The input is every text file the text manager opens
// (the language's and the identifier file); then texts are read by id and by name, with the version
// placeholder "%v" set, so texts that hold it go through the replacement.
#include "menus/TextManager.h"

#include "IReadFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextManager* texts = TextManager::CreateInstance();
    texts->SetFileOpener([data, size](const char* name) {
        return zorvik::io::createMemoryReadFile(data, static_cast<zorvik::s32>(size), name, false);
    });
    texts->SetStub("%v", "1.0v");
    texts->SetLanguageIndex(1);
    unsigned sum = 0;
    for (int pack = 0; pack < textpacks::kPackCount; ++pack) {
        const textpacks::TextPack& ids = texts->GetIdentifierPack(pack);
        for (int i = 0; i <= ids.Count() && i < 64; ++i) {
            if (const char* text = texts->GetText(pack << 16 | i)) sum += static_cast<unsigned>(std::strlen(text));
            if (i < ids.Count()) {
                const char* name = ids.m_data.data() + ids.m_offsets[i];
                if (const char* text = texts->GetTextByName(textpacks::kPackNames[pack], name))
                    sum += static_cast<unsigned>(std::strlen(text));
            }
        }
    }
    std::string money;
    texts->FormatMoney(-12500, money, 1);
    sum += static_cast<unsigned>(money.size());
    texts->LoadPacks(0);
    TextManager::DestroyInstance();
    return sum == 0xFFFFFFFFu;
}
