// The centring scrollers for scripts: CenterOnChildTween (Init, CenterOn, SetCellScale, the drag
// handlers, CurCenterChildItem), UICenterOnChild (reCenter, CenterOn, the callbacks), and
// ScrollRectExpansion (a ScrollRect with inertiaMaxTime and stopScrollCallback).
#include <memory>
#include <optional>
#include <stdexcept>

#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "uikit/CenterOnChildTween.h"
#include "uikit/RegisterUIKit.h"
#include "uikit/ScrollRectExpansion.h"
#include "uikit/UICenterOnChild.h"
#include "uikit/lua/UIKitBindings.h"

namespace shell_lua {

using eng::ui::PointerEventData;
using uikit::CenterOnChildTween;
using uikit::ScrollRectExpansion;
using uikit::UICenterOnChild;

namespace {
// Scripts may call the drag handlers with the event system's event, or with nothing.
PointerEventData& EventOr(std::optional<PointerEventData*> e, PointerEventData& fallback) {
  // Covers both an omitted argument and a null pointer. The result may refer to `fallback`, so it
  // must not outlive the caller's local event.
  return e && *e ? **e : fallback;
}
}  // namespace

// Binds each of the three classes in the same two steps: the class with its members for scripts,
// then a factory under the same name. The binder must already know eng::Behaviour and
// eng::ui::ScrollRect, which are named as bases here.
void OpenCenterScrollers(lua::Binder& binder) {
  uikit::RegisterUIKitComponents();

  // Scripts see the quoted strings, not the C++ names. Renaming a member leaves scripts working as
  // long as its string stays, odd spellings such as "IsHanderChange" included.
  binder.Class<CenterOnChildTween>("CenterOnChildTween")
      .Base<eng::Behaviour>()
      .Property<&CenterOnChildTween::Dir>("Dir")
      .Property<&CenterOnChildTween::ToCenterTime>("ToCenterTime")
      .Property<&CenterOnChildTween::ToScaleTime>("ToScaleTime")
      .Property<&CenterOnChildTween::CenterScale>("CenterScale")
      .Property<&CenterOnChildTween::UnCenterScale>("UnCenterScale")
      .Property<&CenterOnChildTween::IsHanderChange>("IsHanderChange")
      .ReadOnly<[](const CenterOnChildTween& c) { return c.CurCenterChildItem(); }>("CurCenterChildItem")
      .Method<&CenterOnChildTween::Init>("Init")
      .Method<&CenterOnChildTween::CenterOn>("CenterOn")
      .Method<&CenterOnChildTween::SetCellScale>("SetCellScale")
      .Method<[](CenterOnChildTween& c, std::optional<PointerEventData*> e) {
        // A fresh default event for each call, which lives until the handler returns. Declaring it
        // here rather than in EventOr is what keeps the returned reference valid during the call.
        PointerEventData none;
        c.OnBeginDrag(EventOr(e, none));
      }>("OnBeginDrag")
      .Method<[](CenterOnChildTween& c, std::optional<PointerEventData*> e) {
        PointerEventData none;
        c.OnDrag(EventOr(e, none));
      }>("OnDrag")
      .Method<[](CenterOnChildTween& c, std::optional<PointerEventData*> e) {
        PointerEventData none;
        c.OnEndDrag(EventOr(e, none));
      }>("OnEndDrag");
  // The factory makes a new instance on each call and hands it over in a shared_ptr.
  lua::RegisterComponentType("CenterOnChildTween", [] { return std::make_shared<CenterOnChildTween>(); });

  // These numbers repeat the values of the CenterMode enum by hand. A new mode needs a constant
  // here, and the range check in the centerMode setter has to admit it.
  binder.Module("CenterMode").Constant("centerOnChild", 0).Constant("centerOnItem", 1);
  binder.Class<UICenterOnChild>("UICenterOnChild")
      .Base<eng::Behaviour>()
      .Property<&UICenterOnChild::scroll>("scroll")
      .Property<[](UICenterOnChild& c) { return static_cast<int>(c.centerMode); },
                [](UICenterOnChild& c, int m) {
                  // Checked before the cast, because a cast accepts numbers that name no mode:
                  // PickingPoint would treat 2 like centerOnItem, as it compares with
                  // centerOnChild only. A refused number throws and leaves the earlier mode in
                  // place.
                  if (m != 0 && m != 1) throw std::invalid_argument("centerMode must be 0 or 1, got " + std::to_string(m));
                  c.centerMode = static_cast<uikit::CenterMode>(m);
                }>("centerMode")
      .Property<&UICenterOnChild::speed>("speed")
      .Property<&UICenterOnChild::onCenterCallBack>("onCenterCallBack")
      .Property<&UICenterOnChild::onCenterFinshed>("onCenterFinshed")
      .Property<&UICenterOnChild::grid>("grid")
      .ReadOnly<[](const UICenterOnChild& c) { return c.centeredObject(); }>("centeredObject")
      .Method<&UICenterOnChild::reCenter>("reCenter")
      .Method<[](UICenterOnChild& c, std::shared_ptr<eng::Transform> target) { c.CenterOn(target); }>("CenterOn")
      .Method<[](UICenterOnChild& c, std::optional<PointerEventData*> e) {
        // UICenterOnChild's handler never reads its event, so a call without one has the same
        // effect: it stops the easing and resets targetPos.
        PointerEventData none;
        c.OnBeginDrag(EventOr(e, none));
      }>("OnBeginDrag")
      .Method<[](UICenterOnChild& c, std::optional<PointerEventData*> e) {
        // The event is unused here as well. A script can call this without an argument to stop the
        // scroll view and snap to the nearest child.
        PointerEventData none;
        c.OnEndDrag(EventOr(e, none));
      }>("OnEndDrag");
  lua::RegisterComponentType("UICenterOnChild", [] { return std::make_shared<UICenterOnChild>(); });

  // Based on ScrollRect rather than directly on Behaviour, so only what this class adds or wraps
  // is listed here.
  binder.Class<ScrollRectExpansion>("ScrollRectExpansion")
      .Base<eng::ui::ScrollRect>()
      .Property<&ScrollRectExpansion::inertiaMaxTime>("inertiaMaxTime")
      .Property<&ScrollRectExpansion::stopScrollCallback>("stopScrollCallback")
      .Method<&ScrollRectExpansion::SetHNormalizedPosition>("SetHNormalizedPosition")
      .Method<&ScrollRectExpansion::SetVNormalizedPosition>("SetVNormalizedPosition")
      .Method<[](ScrollRectExpansion& s) { s.StopMovement(); }>("StopMovement")
      .Method<[](ScrollRectExpansion& s, std::optional<PointerEventData*> e) {
        // Without a script event the handler works from the default values of this one.
        PointerEventData none;
        s.OnDrag(EventOr(e, none));
      }>("OnDrag")
      .Method<[](ScrollRectExpansion& s, std::optional<PointerEventData*> e) {
        PointerEventData none;
        s.OnEndDrag(EventOr(e, none));
      }>("OnEndDrag");
  // Registered under the class's own name, separate from ScrollRect, so creating one by name gives
  // the extended type.
  lua::RegisterComponentType("ScrollRectExpansion", [] { return std::make_shared<ScrollRectExpansion>(); });
}

}  // namespace shell_lua
