/*
 * Turns a reference of the form "file", "file#effect" or "#effect" into database and effect pairs
 * appended to a list. The text before the sharp sign picks the database, opened anew or taken from
 * the list's first pair; the text after it picks one effect, and without a sharp sign all effects
 * of the file are taken. Pairs are added only once everything has resolved, so a failed call
 * leaves the list unchanged.
 */
#include "video/EffectReference.h"

#include "os.h"
#include "zorvikMemory.h"

#include <cstring>

namespace zorvik::video {

namespace {

// The file name part, copied into the calling thread's process buffer heap.
class ScopedFileName {
public:
    ScopedFileName(const c8* text, std::size_t length) {
        // The source text need not end at length, so the terminator is added by hand, which takes
        // one more byte.
        m_text = static_cast<c8*>(memory::allocProcessBuffer(length + 1));
        if (!m_text) return;
        std::memcpy(m_text, text, length);
        m_text[length] = 0;
    }
    ~ScopedFileName() {
        if (m_text) memory::releaseProcessBuffer(m_text);
    }
    ScopedFileName(const ScopedFileName&) = delete;
    ScopedFileName& operator=(const ScopedFileName&) = delete;
    const c8* get() const { return m_text; }

private:
    c8* m_text = nullptr;
};

} // namespace

bool collectEffects(collada::CEffectList& list, const c8* reference) {
    if (!reference) return false;
    const c8* sharp = std::strchr(reference, '#');
    const std::size_t fileLength = sharp ? static_cast<std::size_t>(sharp - reference) : std::strlen(reference);
    const c8* effectName = sharp ? sharp + 1 : nullptr;

    collada::CColladaDatabase database;
    if (fileLength > 0 || !sharp) {
        ScopedFileName fileName(reference, fileLength);
        if (!fileName.get()) return false;
        database = collada::CColladaDatabase(fileName.get());
        if (!database.isValid()) {
            os::Log::write("effect file not file", fileName.get(), 3);
            return false;
        }
    } else {
        // "#effect" names an effect of the file of the first pair; without one there is no file.
        if (list.empty() || !list.front().Database.isValid()) {
            os::Log::write("effect file not file", reference, 3);
            return false;
        }
        database = list.front().Database;
    }

    if (effectName) {
        const collada::SEffect* effect = database.getEffect(effectName);
        if (!effect) {
            const core::stringc message = core::stringc("effect not found in ") + database.getFileName();
            os::Log::write(message.c_str(), effectName, 3);
            return false;
        }
        // The pair carries the database along with the effect pointer taken from it.
        list.push_back({database, effect});
        return true;
    }
    for (u32 i = 0; i < database.getEffectCount(); ++i) list.push_back({database, database.getEffect(i)});
    // A database with no effects still counts as success.
    return true;
}

} // namespace zorvik::video
