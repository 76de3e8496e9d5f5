// The platform operations the promotion page uses, behind one interface: views with frames,
// centres, bounds, rotations, images, texts, colours and fonts; the web view (load, script, its
// delegate calls come back to the controller); buttons and their touch events; the activity
// indicator; the alert; opening an address; the status bar and the device orientation; the
// keyboard holder. Views are numbers given by the backend; 0 is no view.
#pragma once

#include "services/promo/IgpImages.h"

#include <functional>
#include <string>
#include <vector>

namespace promo {

using ViewId = int;

enum class ViewKind { Plain, WebView, ImageView, Button, Label, ActivityIndicator };
enum class ControlEvent { TouchDown, TouchUpInside, TouchUpOutside };

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};
struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Colour&) const = default;
};

class IIgpView {
public:
    virtual ~IIgpView() = default;

    // The device and the screen.
    virtual double ScreenWidth() const = 0;
    virtual double ScreenHeight() const = 0;
    // 0 unknown, 1 portrait, 2 upside down, 3 landscape left, 4 landscape right, 5 face up, 6 face down.
    virtual int DeviceOrientation() const = 0;
    virtual void SetStatusBarOrientation(int orientation) = 0;

    // Views.
    virtual ViewId CreateView(ViewKind kind, const Rect& frame) = 0;
    virtual void DestroyView(ViewId view) = 0;
    virtual void AddSubview(ViewId parent, ViewId child) = 0;
    virtual void RemoveFromSuperview(ViewId view) = 0;
    virtual std::vector<ViewId> Subviews(ViewId view) const = 0;
    virtual ViewKind KindOf(ViewId view) const = 0;
    virtual bool IsFirstResponder(ViewId view) const = 0;
    virtual void ResignFirstResponder(ViewId view) = 0;
    virtual void SetFrame(ViewId view, const Rect& frame) = 0;
    virtual void SetCenter(ViewId view, const Point& centre) = 0;
    virtual void SetBounds(ViewId view, const Rect& bounds) = 0;
    // A rotation by the angle in radians (not added to the one before).
    virtual void SetRotation(ViewId view, double radians) = 0;
    virtual void SetImage(ViewId view, const IgpImage& image, const std::string& name) = 0;
    virtual void SetText(ViewId view, const std::string& text) = 0;
    virtual void SetTextColour(ViewId view, const Colour& colour) = 0;
    virtual void SetBackgroundColour(ViewId view, const Colour& colour) = 0;
    virtual void SetBoldFont(ViewId view, double size) = 0;
    virtual void SetTextCentred(ViewId view) = 0;
    virtual void SetOpaque(ViewId view, bool opaque) = 0;
    virtual void SetEnabled(ViewId view, bool enabled) = 0;

    // Buttons.
    virtual void AddTarget(ViewId button, ControlEvent event, std::function<void()> action) = 0;
    virtual void SendActions(ViewId button, ControlEvent event) = 0;

    // The web view.
    virtual void LoadRequest(ViewId webView, const std::string& url) = 0;
    virtual std::string EvaluateScript(ViewId webView, const std::string& script) = 0;
    virtual void DisableWebCaches() = 0;

    // The activity indicator.
    virtual void StartAnimating(ViewId indicator) = 0;
    virtual void StopAnimating(ViewId indicator) = 0;

    // The application.
    virtual void ShowAlert(const std::string& title, const std::string& message, const std::string& button) = 0;
    virtual void OpenURL(const std::string& url) = 0;
    virtual void ObserveOrientationChanges(std::function<void()> handler) = 0;
    virtual void StopObservingOrientationChanges() = 0;
};

} // namespace promo
