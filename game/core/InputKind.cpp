#include "core/InputKind.h"

namespace {
InputKind s_lastInput = InputKind::Keyboard;
} // namespace

InputKind GetLastInputKind() { return s_lastInput; }

void NoteInputKind(InputKind kind) { s_lastInput = kind; }
