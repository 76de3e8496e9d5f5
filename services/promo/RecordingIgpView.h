// The promotion page's view backend on this platform: no browser engine, it keeps every view and
// records what the page does with them (loads, scripts, alerts, addresses opened), so the page's
// logic runs whole. A page's content is described to it: the script answers and the native views
// a loaded page holds.
#pragma once

#include "services/promo/IgpView.h"

#include <map>
#include <string>
#include <vector>

namespace promo {

class RecordingIgpView : public IIgpView {
public:
    struct View {
        ViewKind kind = ViewKind::Plain;
        Rect frame;
        Point centre;
        bool centreSet = false;
        Rect bounds;
        double rotation = 0;
        std::string imageName;
        bool hasImage = false;
        Point imageSize;
        std::string text;
        Colour textColour;
        Colour background;
        double fontSize = 0;
        bool centred = false;
        bool opaque = true;
        bool enabled = true;
        bool animating = false;
        ViewId parent = 0;
        std::vector<ViewId> children;
        std::map<ControlEvent, std::vector<std::function<void()>>> targets;
    };

    RecordingIgpView(double width = 320, double height = 480) : m_width(width), m_height(height) {}

    double ScreenWidth() const override { return m_width; }
    double ScreenHeight() const override { return m_height; }
    int DeviceOrientation() const override { return m_orientation; }
    void SetStatusBarOrientation(int orientation) override { statusBarOrientation = orientation; }

    ViewId CreateView(ViewKind kind, const Rect& frame) override;
    void DestroyView(ViewId view) override;
    void AddSubview(ViewId parent, ViewId child) override;
    void RemoveFromSuperview(ViewId view) override;
    std::vector<ViewId> Subviews(ViewId view) const override;
    ViewKind KindOf(ViewId view) const override;
    bool IsFirstResponder(ViewId view) const override { return view && view == m_firstResponder; }
    void ResignFirstResponder(ViewId view) override;
    void SetFrame(ViewId view, const Rect& frame) override;
    void SetCenter(ViewId view, const Point& centre) override;
    void SetBounds(ViewId view, const Rect& bounds) override;
    void SetRotation(ViewId view, double radians) override;
    void SetImage(ViewId view, const IgpImage& image, const std::string& name) override;
    void SetText(ViewId view, const std::string& text) override;
    void SetTextColour(ViewId view, const Colour& colour) override;
    void SetBackgroundColour(ViewId view, const Colour& colour) override;
    void SetBoldFont(ViewId view, double size) override;
    void SetTextCentred(ViewId view) override;
    void SetOpaque(ViewId view, bool opaque) override;
    void SetEnabled(ViewId view, bool enabled) override;
    void AddTarget(ViewId button, ControlEvent event, std::function<void()> action) override;
    void SendActions(ViewId button, ControlEvent event) override;
    void LoadRequest(ViewId webView, const std::string& url) override;
    std::string EvaluateScript(ViewId webView, const std::string& script) override;
    void DisableWebCaches() override { ++cacheDisables; }
    void StartAnimating(ViewId indicator) override;
    void StopAnimating(ViewId indicator) override;
    void ShowAlert(const std::string& title, const std::string& message, const std::string& button) override;
    void OpenURL(const std::string& url) override { openedUrls.push_back(url); }
    void ObserveOrientationChanges(std::function<void()> handler) override { m_orientationHandler = std::move(handler); }
    void StopObservingOrientationChanges() override { m_orientationHandler = nullptr; }

    // The page's side: what scripts answer ("" unless set), native views inside a page, the view
    // that holds the keyboard, and the device turning (which tells the observer).
    void SetScriptAnswer(const std::string& script, const std::string& answer) { m_scripts[script] = answer; }
    ViewId AddPageView(ViewId parent, ViewKind kind);
    void SetFirstResponder(ViewId view) { m_firstResponder = view; }
    void SetDeviceOrientation(int orientation) { m_orientation = orientation; }
    void TurnDevice(int orientation);
    bool Observing() const { return static_cast<bool>(m_orientationHandler); }

    // The views alive now and the record of what happened.
    const View* Find(ViewId view) const;
    std::size_t LiveViews() const { return m_views.size(); }
    struct Alert {
        std::string title, message, button;
    };
    std::vector<std::string> loads;
    std::vector<Alert> alerts;
    std::vector<std::string> openedUrls;
    int cacheDisables = 0;
    int statusBarOrientation = 0;

private:
    View* find(ViewId view);
    void detach(ViewId view);

    double m_width, m_height;
    int m_orientation = 1;
    ViewId m_next = 1;
    ViewId m_firstResponder = 0;
    std::map<ViewId, View> m_views;
    std::map<std::string, std::string> m_scripts;
    std::function<void()> m_orientationHandler;
};

} // namespace promo
