/*
 * Keeps the typed text as a private heap copy, wiped whenever it is replaced, cleared or
 * destroyed.
 */
#include "core/TextEntryRequest.h"

#include "platform/text/TextField.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads at most limit bytes, so a longer source is cut; null when memory runs out.
char* copyText(const char* text, size_t limit) {
    const size_t length = strnlen(text, limit);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

} // namespace

bool IsAcceptedEntryText(const char* text) {
    if (!text) return true;
    for (const char* c = text; *c; ++c)
        if (!std::strchr(kAllowedEntryCharacters, *c)) return false;
    return true;
}

// With these defaults the box starts at x = (480 - 240) / 2 = 120 and y = (160 - 30) / 2 = 65.
int32_t TextEntryRequest::sScreenLongSide = 480;
int32_t TextEntryRequest::sScreenShortSide = 320;

TextEntryRequest::TextEntryRequest()
    : x((sScreenLongSide - 240) / 2), y((sScreenShortSide / 2 - 30) / 2) {}

TextEntryRequest::~TextEntryRequest() { Clear(); }

void TextEntryRequest::SetText(const char* newText) {
    // Frees the old text first, so newText must not point into it.
    Clear();
    if (!newText) return;
    // The limit depends on kind, so set kind before the text.
    text = copyText(newText, kind == Email ? 256 : 16);
}

int32_t TextEntryRequest::GetMaxLength() const { return kind == Email ? 255 : 15; }

bool TextEntryRequest::Open() {
    if (!text) text = copyText("", 0);
    active = 1;
    open = 1;
    return true;
}

void TextEntryRequest::Clear() {
    // The text may be a password: nothing of it stays in freed memory.
    if (text) platform::text::wipeText(text, std::strlen(text) + 1);
    std::free(text);
    text = nullptr;
}
