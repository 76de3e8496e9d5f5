// The store's own alerts: the please-wait alert while the platform store works, the pending
// store alert the frame loop shows after a failed or cancelled purchase or a missing network, and
// the prompts that offer a money or stars pack when the player lacks either. Prompts and pending
// alerts go through the shell's alerts with buttons (answered at a later frame, by the input
// script, or with their cancel button headless); the please-wait alert has no buttons and is the
// shell's busy alert (drawn in a window, a log line headless). Alerts turn with the device between the two landscape orientations. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StoreAlert;

constexpr int32_t kStoreMoneyPromptTag = 43;
constexpr int32_t kStoreStarsPromptTag = 42;

// A shown store alert as the store remembers it.
struct StoreAlertRecord {
    bool exists = false;
    int id = 0;          // the shell's alert id (0 for the please-wait alert)
    int32_t tag = 0;     // 43 money prompt, 42 stars prompt, 0 any other
    std::string title;
    std::string message;
    std::vector<std::string> buttons; // the cancel button first
    int32_t orientation = 0;          // device orientation when last shown or turned
    float rotation = 0.f;             // radians turned since shown
    float lastTurnSeconds = 0.f;      // duration of the last turn's animation
    bool shown = false;               // the please-wait alert: on screen now
    bool actionSheet = false;         // a prompt in its action-sheet form
};

// The please-wait alert (created on first show, kept for the process) and the last pending store
// alert shown.
const StoreAlertRecord& StoreWaitAlert();
const StoreAlertRecord& StorePendingAlert();
// The prompt waiting for its answer, if any.
const StoreAlertRecord& StorePrompt();

void ShowStoreWaitAlert(int32_t storeLanguage);
void HideStoreWaitAlert();
// The orientation the please-wait alert records (the view sets 4 when its countdown runs out).
void SetStoreWaitAlertOrientation(int32_t orientation);
void RotateStoreWaitAlert(int32_t deviceOrientation);
// The frames until the please-wait alert is turned to the device again (the store sets 3 when it
// shows the alert); the view counts it down once a main-loop step, and when it reaches 0 the
// alert records orientation 4 and turns to the device's.
void SetStoreWaitAlertCountdown(int32_t frames);
int32_t GetStoreWaitAlertCountdown();
void StepStoreWaitAlertCountdown(int32_t deviceOrientation);

void ShowPendingStoreAlert();
void RotatePendingStoreAlert(int32_t deviceOrientation);

// The pack prompts for a missing amount of money or stars.
void StoreMoneyRequiredRequest(int32_t amount);
void StoreStarsRequiredRequest(int32_t amount);
// An answer to a store alert, in the shell's numbering (0 the cancel button, 1 buy the pack,
// 2 open the store page for prompts).
void AnswerStoreAlert(int32_t tag, int button);

// Any other alert of the store (time-outs, errors, the purchase-completed alert), an OK button
// when it has none; answering it forgets the pending store alert as any non-prompt answer does.
void ShowStoreAlert(const StoreAlert& alert);

// The device orientation the store alerts record (3 or 4; others 0 until the device reports).
void SetStoreDeviceOrientation(int32_t orientation);
int32_t GetStoreDeviceOrientation();

// A text format with its "%d", "%i" and "%s" conversions replaced by the arguments in order
// ("%%" a percent sign); other characters stay, a conversion past the arguments is left out.
std::string FormatStoreText(const std::string& format, const std::vector<std::string>& arguments);

// Points the store's table of calls at the store page, the alerts and the prompts above.
void InstallStoreAlertHooks();

// Every record back to its start (tests).
void ResetStoreAlerts();
