/*
 * Models a tree of views in a map from id to View, where parent and children are kept in step by
 * AddSubview and detach. Property setters store their value in the entry, and calls with an
 * unknown id do nothing or return a neutral value. Loads and alerts go into lists and the log.
 * Nothing here reports a load back to the controller, so whoever drives the page has to make the
 * delegate calls. Touches and device turns run the stored handlers directly, within the call.
 */
#include "services/promo/RecordingIgpView.h"

#include "os.h"
#include "video/CImage.h"

#include <algorithm>

namespace promo {

RecordingIgpView::View* RecordingIgpView::find(ViewId view) {
    auto it = m_views.find(view);
    return it == m_views.end() ? nullptr : &it->second;
}

const RecordingIgpView::View* RecordingIgpView::Find(ViewId view) const {
    auto it = m_views.find(view);
    return it == m_views.end() ? nullptr : &it->second;
}

ViewId RecordingIgpView::CreateView(ViewKind kind, const Rect& frame) {
    // Ids count up from 1 and are not reused, so the id of a destroyed view finds nothing instead
    // of another view.
    const ViewId id = m_next++;
    View& v = m_views[id];
    v.kind = kind;
    v.frame = frame;
    v.bounds = {0, 0, frame.w, frame.h};
    return id;
}

void RecordingIgpView::detach(ViewId view) {
    View* v = find(view);
    // Parent 0 marks a view that is in no other view, which makes a second detach harmless.
    if (!v || !v->parent) return;
    if (View* p = find(v->parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), view), p->children.end());
    v->parent = 0;
}

void RecordingIgpView::DestroyView(ViewId view) {
    View* v = find(view);
    if (!v) return;
    detach(view);
    // views inside it (a page's own views) go with it
    const std::vector<ViewId> children = v->children;
    // Each child loses its parent first, so the nested DestroyView does not come back to change
    // this view's list. Only a web view takes its children with it; those of other kinds stay
    // alive without a parent, and their owner has to destroy them.
    for (ViewId child : children) {
        View* c = find(child);
        if (c) c->parent = 0;
        if (c && (m_views.at(view).kind == ViewKind::WebView)) DestroyView(child);
    }
    if (m_firstResponder == view) m_firstResponder = 0;
    // Erased last, because the loop above still looks up this view's kind, and at() would throw if
    // the entry were gone.
    m_views.erase(view);
}

void RecordingIgpView::AddSubview(ViewId parent, ViewId child) {
    View* p = find(parent);
    View* c = find(child);
    if (!p || !c || parent == child) return;
    // Detaching first keeps a child in one list only. Adding it again to the same parent moves it
    // to the end of the order.
    detach(child);
    p->children.push_back(child);
    c->parent = parent;
}

void RecordingIgpView::RemoveFromSuperview(ViewId view) { detach(view); }

std::vector<ViewId> RecordingIgpView::Subviews(ViewId view) const {
    const View* v = Find(view);
    return v ? v->children : std::vector<ViewId>();
}

ViewKind RecordingIgpView::KindOf(ViewId view) const {
    const View* v = Find(view);
    return v ? v->kind : ViewKind::Plain;
}

void RecordingIgpView::ResignFirstResponder(ViewId view) {
    if (view == m_firstResponder) m_firstResponder = 0;
}

void RecordingIgpView::SetFrame(ViewId view, const Rect& frame) {
    if (View* v = find(view)) {
        v->frame = frame;
        // The centre follows the frame: {10, 20, 100, 50} gives (60, 45).
        v->centre = {frame.x + frame.w / 2, frame.y + frame.h / 2};
        v->centreSet = false;
    }
}

void RecordingIgpView::SetCenter(ViewId view, const Point& centre) {
    if (View* v = find(view)) {
        v->centre = centre;
        v->centreSet = true;
        // The frame moves with the centre and keeps its size: a 320 by 480 view centred at (160,
        // 240) gets its corner at (0, 0).
        v->frame.x = centre.x - v->frame.w / 2;
        v->frame.y = centre.y - v->frame.h / 2;
    }
}

void RecordingIgpView::SetBounds(ViewId view, const Rect& bounds) {
    if (View* v = find(view)) v->bounds = bounds;
}
void RecordingIgpView::SetRotation(ViewId view, double radians) {
    if (View* v = find(view)) v->rotation = radians;
}

void RecordingIgpView::SetImage(ViewId view, const IgpImage& image, const std::string& name) {
    if (View* v = find(view)) {
        // The name is recorded even for a missing image; hasImage tells the two cases apart, and
        // the size is then zero.
        v->imageName = name;
        v->hasImage = static_cast<bool>(image);
        v->imageSize = image ? Point{double(image->getDimension().Width), double(image->getDimension().Height)} : Point{};
    }
}

void RecordingIgpView::SetText(ViewId view, const std::string& text) {
    if (View* v = find(view)) v->text = text;
}
void RecordingIgpView::SetTextColour(ViewId view, const Colour& colour) {
    if (View* v = find(view)) v->textColour = colour;
}
void RecordingIgpView::SetBackgroundColour(ViewId view, const Colour& colour) {
    if (View* v = find(view)) v->background = colour;
}
void RecordingIgpView::SetBoldFont(ViewId view, double size) {
    if (View* v = find(view)) v->fontSize = size;
}
void RecordingIgpView::SetTextCentred(ViewId view) {
    if (View* v = find(view)) v->centred = true;
}
void RecordingIgpView::SetOpaque(ViewId view, bool opaque) {
    if (View* v = find(view)) v->opaque = opaque;
}
void RecordingIgpView::SetEnabled(ViewId view, bool enabled) {
    if (View* v = find(view)) v->enabled = enabled;
}

void RecordingIgpView::AddTarget(ViewId button, ControlEvent event, std::function<void()> action) {
    // Actions add up: a second target for the same event does not replace the first, and they run
    // in the order they were added.
    if (View* v = find(button)) v->targets[event].push_back(std::move(action));
}

void RecordingIgpView::SendActions(ViewId button, ControlEvent event) {
    View* v = find(button);
    if (!v || !v->enabled) return;
    // an action may close the page and take the button with it
    const std::vector<std::function<void()>> actions = v->targets[event];
    for (const auto& action : actions) action();
}

void RecordingIgpView::LoadRequest(ViewId webView, const std::string& url) {
    if (!find(webView)) return;
    loads.push_back(url);
    zorvik::os::Log::writef(1, "IGP: page %s", url.c_str());
}

std::string RecordingIgpView::EvaluateScript(ViewId webView, const std::string& script) {
    if (!find(webView)) return {};
    // The script text must match the one given to SetScriptAnswer exactly, character for
    // character.
    auto it = m_scripts.find(script);
    return it == m_scripts.end() ? std::string() : it->second;
}

void RecordingIgpView::StartAnimating(ViewId indicator) {
    if (View* v = find(indicator)) v->animating = true;
}
void RecordingIgpView::StopAnimating(ViewId indicator) {
    if (View* v = find(indicator)) v->animating = false;
}

void RecordingIgpView::ShowAlert(const std::string& title, const std::string& message, const std::string& button) {
    alerts.push_back({title, message, button});
    // alerts never wait on this platform
    zorvik::os::Log::writef(1, "IGP alert: %s [%s]", message.c_str(), button.c_str());
}

// Stands in for a native view that a loaded page would hold. With an unknown parent the view is
// still created, but stays unattached.
ViewId RecordingIgpView::AddPageView(ViewId parent, ViewKind kind) {
    const ViewId id = CreateView(kind, {0, 0, 10, 10});
    AddSubview(parent, id);
    return id;
}

void RecordingIgpView::TurnDevice(int orientation) {
    // Stored before the handler runs, so a handler that asks for DeviceOrientation gets the new
    // value. SetDeviceOrientation changes it without telling the observer.
    m_orientation = orientation;
    if (m_orientationHandler) m_orientationHandler();
}

} // namespace promo
