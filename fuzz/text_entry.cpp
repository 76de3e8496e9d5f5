// Typed text through the entry request and the edit box's check.
#include "app/TextEntry.h"

#include "platform/text/TextField.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static bool quiet = [] {
        platform::text::setAlertHandler([](const platform::text::Alert&) {});
        return true;
    }();
    (void)quiet;
    // The string adds the terminator the raw input lacks. SetText sees the text only up to the
    // first zero byte, while insertText below receives the whole string, zero bytes included.
    const std::string typed(reinterpret_cast<const char*>(data + 1), size - 1);

    TextEntryRequest request;
    request.kind = data[0] % 3;
    request.SetText(typed.c_str());
    request.Open();
    // Kind 2 may hold 256 characters, kinds 0 and 1 only 16.
    if (std::strlen(request.text) > (request.kind == 2 ? 256u : 16u)) __builtin_trap();

    CCustomEditBox box(request.x, request.y, request.width, request.height, 480, 320, request.kind == 2,
                       request.kind == 1);
    box.OnTextEntered(request.text);
    box.SetKeyboardUp(true);
    box.GetTextField()->insertText(typed, request.GetMaxLength());
    box.Submit();
    // Accepted (keyboard down): the box holds an allowed text.
    if (!g_bKeyboardShown && !IsAcceptedEntryText(box.GetText())) __builtin_trap();
    // This bound is the same for every kind, as the text was also inserted straight into the
    // field.
    if (std::strlen(box.GetText()) > 256) __builtin_trap();
    box.SetUpsideDown(false);
    request.SetText(box.GetText());
    return 0;
}
